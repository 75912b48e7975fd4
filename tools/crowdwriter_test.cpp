#include "tools/crowdwriter.h"

#include <map>

#include "alib/cmn/sndbank.h"
#include "alib/cmn/sndseq.h"
#include "alib/cmn/sndtest.h"
#include "lib/sys/bytes.h"

namespace kova {
namespace {

struct CrowdWriter : SNDTESTCARD {
    void TearDown() override
    {
        SNDambientunload();
        SNDTESTCARD::TearDown();
    }
};

// The disc's crowd through the library: the bank loads, the description
// binds to it, its four loops start and its levels come back as written.
TEST_F(CrowdWriter, TheCrowdLoadsAndRuns)
{
    start();
    std::map<std::string, BYTES> files;
    writecrowd([&](const std::string& path, const BYTES& bytes) { files[path] = bytes; });
    BYTES& h = files["AUDIO\\CRWD\\CRWD.BKH"];
    BYTES& d = files["AUDIO\\CRWD\\CRWD.BKD"];
    BYTES& desc = files["AUDIO\\CRWD\\CRWD"];
    int32_t bank = -1;
    ASSERT_EQ(SNDbankadd(&bank, h.data(), int32_t(h.size()), d.data(), int32_t(d.size())), 8);
    CRDLDATA c = CRDL_disccrowd();
    EXPECT_EQ(desc, CRDL_description(c));
    EXPECT_EQ(getle16(&desc[8]), uint32_t(c.lull));
    EXPECT_EQ(getle32(&desc[24]), c.risetime);
    EXPECT_EQ(desc[40 + 16 + 1], 4) << "the goal's cheer";
    ASSERT_EQ(SNDambientload(bank, desc.data(), int32_t(desc.size())), 0);
    ASSERT_EQ(SNDambientstart(127), 0);
    int32_t loops = 0;
    for (const SNDCHANNEL& ch : sndchannels)
        loops += ch.allocated != 0;
    EXPECT_EQ(loops, 4);
    for (int e = 0; e < 5; e++)
        EXPECT_EQ(SNDambientevent(e), 0) << e;
    EXPECT_EQ(SNDambientevent(5), -8);
    SNDambientunload(); // before the samples go
    SNDstopall();
}

} // namespace
} // namespace kova
