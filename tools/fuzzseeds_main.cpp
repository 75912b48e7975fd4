// fuzzseeds <directory>: the seed corpus of every fuzz target, made by the
// data builder's writers: <directory>/<target>/<n> for each target (named
// after its *_fuzz.cpp file). Run by the CI script before the fuzz runs.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "lib/sys/bytes.h"
#include "tools/bankwriter.h"
#include "tools/directcfgwriter.h"
#include "tools/besttimewriter.h"
#include "tools/fontwriter.h"
#include "tools/formwriter.h"
#include "tools/iartwriter.h"
#include "tools/motionwriter.h"
#include "tools/packer.h"
#include "tools/patchwriter.h"
#include "tools/savewriter.h"
#include "tools/shapewriter.h"
#include "tools/streamwriter.h"
#include "tools/tgvwriter.h"
#include "tools/tradewriter.h"
#include "tools/vivwriter.h"

namespace kova {

namespace {

BYTES text(const std::string& s) { return BYTES(s.begin(), s.end()); }

BYTES prefixed(std::initializer_list<uint8_t> head, const BYTES& body)
{
    BYTES b(head);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// Plain bytes that vary.
BYTES gradient(int n, int seed)
{
    BYTES b(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i)
        b[size_t(i)] = uint8_t(i * 3 + seed);
    return b;
}

// A device request header (27 bytes) for the CD-ROM driver target, behind
// its register words.
BYTES request(uint16_t function, uint16_t cx, int command, uint32_t sector, uint16_t count)
{
    BYTES b = {uint8_t(function >> 8), uint8_t(function), uint8_t(cx >> 8), uint8_t(cx), 0, 0, 0, 0, 0x01, 0x00, 0, 0};
    BYTES h(27, 0);
    h[0] = 27;
    h[2] = uint8_t(command);
    putle32(&h[14], 0x20000000u);
    putle16(&h[18], count);
    putle32(&h[20], sector);
    b.insert(b.end(), h.begin(), h.end());
    return b;
}

std::map<std::string, std::vector<BYTES>> seeds()
{
    std::map<std::string, std::vector<BYTES>> s;
    BYTES palette(768);
    for (size_t i = 0; i < 768; ++i)
        palette[i] = uint8_t(i % 64);
    std::vector<uint8_t> indices(16 * 8);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = uint8_t(i);
    BYTES shapes = shapefile_build({shape_indexed("ball", 16, 8, indices, palette),
                                    shape_truecolour("flag", 16, 4, 2, std::vector<uint32_t>(8, 0xFF336699u))});
    BYTES oneshape = shapefile_build({shape_indexed("dot1", 2, 2, {1, 2, 3, 4})});
    BYTES font = font_build(font_standard());
    BYTES movie = TGV_movie(32, 16, palette, {gradient(512, 1), gradient(512, 2), gradient(512, 9)});
    BYTES data = gradient(3000, 5);

    s["font_fuzz"] = {prefixed({0x00, 0x11}, font), prefixed({0x01, 0x42}, font), prefixed({0x06, 0x97}, font)};
    s["tgv_fuzz"] = {movie, TGV_movie(8, 8, palette, {gradient(64, 3)}, false)};
    // Audio archives: a name bank, a chant set, a phrase archive.
    auto viv = [](int32_t queue, int32_t type, int32_t kind, int32_t frames, bool dvi) {
        VIVSPEC v;
        v.queue = queue;
        for (int i = 0; i < 3; i++) {
            VIVPATCH p;
            p.name = "P0000" + std::to_string(i) + "A";
            p.type = type + i;
            p.kind = kind;
            p.order = i;
            p.dvi = dvi;
            p.pcm = SYNTH_tone(440 + 100 * i, 22050, frames, 0.4);
            v.patches.push_back(p);
        }
        return VIV_archive(v);
    };
    s["patch_fuzz"] = {viv(0, 464, 0, 300, true), viv(3, 467, 0, 200, false), viv(1, 40, 1, 100, true)};
    s["cache_fuzz"] = {viv(1, 100, 0, 400, true), viv(5, 405, 2, 100, true)};
    s["unpack_fuzz"] = {PACK_refpack(data), PACK_huff(data), PACK_btree(data), PACK_kpack(data)};
    s["polygon_fuzz"] = {gradient(64, 7), gradient(200, 11)};
    s["texmap_fuzz"] = {gradient(96, 13), gradient(300, 17)};
    s["shapefile_fuzz"] = {shapes, oneshape};
    s["stream_fuzz"] = {prefixed({0x05}, STRM_file({{"DATA", gradient(100, 1)}, {"DATA", gradient(1500, 2)}}, true)),
                        prefixed({0x0A}, STRM_file({{"kVGT", gradient(40, 3)}, {"SCEl", {}}})),
                        prefixed({0x00}, movie)};
    s["form_fuzz"] = {FORMWRITER_archive()};
    // The disc's motion file, and one of its first three motions only.
    std::vector<MOSPEC> motions = MOTIONWRITER_motions();
    motions.resize(std::min<size_t>(motions.size(), 3));
    s["motion_fuzz"] = {MOTIONWRITER_file(), MOTIONWRITER_build(motions)};
    s["cdromreq_fuzz"] = {
        request(0x1510, 3, 128, 0, 1), request(0x1510, 3, 128, 18, 3), request(0x1510, 3, 131, 20, 0),
        request(0x150B, 3, 0, 0, 0),
        prefixed({0x01, 0x0F, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0}, text(std::string("\\VIDEO\\LOGO.TGV") + '\0'))};
    s["dospath_fuzz"] = {text("\x01"
                              "FEDATA\\OPTIONS.DAT"),
                         text("\x04"
                              "C:\\FEDATA\\NEW.DAT"),
                         text("\x18"
                              "FEDATA\n"
                              "OTHER"),
                         text("\x00"
                              "LINKDIR\\SECRET.TXT"),
                         text("\x08"
                              "DOT\\DOT\\FEDATA\\*.*"),
                         text("\x20"
                              "..\\NEWDIR")};
    s["inputscript_fuzz"] = {text("# a script\n0 key e0:48\n+5 key 1c down\n+5 key enter up\n"),
                             text("0 type Hello, world\n+10 mouse 5 -3\n+10 button 0 down\n+10 button 0 up\n"),
                             text("0 stick 0 in\n0 axis 1 400\n+20 joybutton 2 down\n+20 joybutton 2 up\n")};
    // A bank: two bytes giving the header's length, the header, the samples.
    auto bank = [](const BANKFILES& b) {
        BYTES out = {uint8_t(b.header.size() >> 8), uint8_t(b.header.size())};
        out.insert(out.end(), b.header.begin(), b.header.end());
        out.insert(out.end(), b.samples.begin(), b.samples.end());
        return out;
    };
    s["sndbank_fuzz"] = {bank(BANK_make({BANK_sound(SYNTH_tone(440, 11025, 200, 0.5), 11025)})),
                         bank(BANK_make({BANK_sound(SYNTH_noise(3, 300, 0.3), 22050, true),
                                         BANK_sound(SYNTH_tone(880, 22050, 100, 0.2), 22050)}))};
    // Packets: the first byte picks the wire and the receiver's answer.
    s["packet_fuzz"] = {prefixed({0x00}, gradient(120, 21)), prefixed({0x01}, gradient(300, 23)),
                        prefixed({0x02}, gradient(40, 29))};
    // Front-end blocks: a signal, a selection, a team choice, a custom team,
    // match options and a chat message.
    auto block = [](std::initializer_list<uint8_t> head, size_t size) {
        BYTES b(head);
        for (size_t i = b.size(); i < size; ++i)
            b.push_back(uint8_t(i * 7));
        return b;
    };
    s["felink_fuzz"] = {block({3}, 5),          block({6, 1, 0, 0, 0}, 13), block({7, 2, 0, 0, 0, 'A', 'b'}, 47),
                        block({9, 0, 0, 0}, 237), block({11, 1, 0, 0, 0}, 57), block({5, 1, 'h', 'i', 0}, 5)};
    s["teamselhost_fuzz"] = {block({6, 1, 0, 0, 0, 45, 0, 0, 0, 72, 0, 0, 0}, 13), block({7, 14, 0, 0, 0, 'Q', 'u'}, 47),
                             block({8, 3, 0, 0, 0}, 47), block({10}, 5), block({1}, 5), block({4}, 5)};
    // The installer's settings file: language, card, pad, parts, drive; a short
    // one and one out of every range.
    s["instdata_fuzz"] = {BYTES{2, 3, 1, 0x0B, 4}, BYTES{5, 6, 0, 0x0F, 26}, BYTES{1, 2},
                          BYTES{0xFF, 9, 7, 0xF3, 0}};
    s["pausebest_fuzz"] = {BESTTIMEWRITER_file(BESTTIMEWRITER_defaults()),
                           BESTTIMEWRITER_broken(BESTTIMEWRITER_defaults(), BESTTIMEFAULT::unterminated)};
    // A chat block after the wrap-width byte: kind 5, the sender, the text
    // (a short line, a long one that wraps, one that breaks a long word).
    auto chat = [](uint8_t width, uint8_t sender, const std::string& t) {
        BYTES b{width, 5, sender};
        b.insert(b.end(), t.begin(), t.end());
        b.push_back(0);
        return b;
    };
    s["pausechat_fuzz"] = {chat(20, 1, "Hello there"),
                           chat(5, 2, "A longer line of chat that has to wrap over more than one line of the log, "
                                      "and then some more words to fill the next one as well"),
                           chat(60, 0, std::string(300, 'W') + " end")};
    // Lobby chat blocks: a line, a line that wraps, one long word, bytes of no width without an end.
    s["netchat_fuzz"] = {text(std::string("Ann: hello", 11)),
                         text("Bo: a longer line of chat that goes on past the end of the first line of the log "
                              "and so wraps onto the next one"),
                         text(std::string(300, 'W')), BYTES(1024, 0xB0)};
    s["directcfg_fuzz"] = {DIRECTCFGWRITER_file(DIRECTCFGWRITER_entries(), false), BYTES(100, '7'), BYTES(700, 0x3B)};
    s["instreadme_fuzz"] = {IART_readme(0), IART_readme(3), text("\x50" "A line\r\n\r\nAnother, longer line\tof text.\n")};
    // Saved games without their trailer (the target adds a valid one).
    auto save = [](const SAVEFIELDS& f) {
        BYTES b = SAVEWRITER_file(f);
        b.resize(b.size() - 8);
        return b;
    };
    s["savegame_fuzz"] = {save(SAVEWRITER_season(0, 12, 20, 100)), save(SAVEWRITER_tournament(8, 5, 100)),
                          save(SAVEWRITER_tournament(4, 0, 100)), save(SAVEWRITER_playoff(9, 6, 100)),
                          save(SAVEWRITER_playoff(1, 0, 100))};
    s["seasonsave_fuzz"] = {save(SAVEWRITER_season(0, 12, 20, 100)), save(SAVEWRITER_season(8, 10, 180, 100)),
                            save(SAVEWRITER_season(5, 22, 300, 100))};
    // The start-up set number: the first byte 0 takes the rest as the file, 1 adds a valid trailer.
    s["defdbidx_fuzz"] = {prefixed({0x00}, TRADEWRITER_startup(3)), prefixed({0x00}, TRADEWRITER_startup(7)),
                          prefixed({0x00}, TRADEWRITER_startup(5)), BYTES{0x01, 12, 0, 0, 0},
                          BYTES{0x01, 0xFF, 0xFF, 0xFF, 0xFF}, BYTES{0x01, 3, 0}};
    return s;
}

} // namespace

} // namespace kova

int main(int argc, char** argv)
{
    using namespace kova;
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzzseeds <directory>\n");
        return 2;
    }
    namespace fs = std::filesystem;
    for (const auto& [target, files] : seeds()) {
        fs::path dir = fs::path(argv[1]) / target;
        fs::create_directories(dir);
        for (size_t i = 0; i < files.size(); ++i) {
            std::ofstream f(dir / std::to_string(i), std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(files[i].data()), std::streamsize(files[i].size()));
            if (!f) {
                std::fprintf(stderr, "fuzzseeds: cannot write %s\n", (dir / std::to_string(i)).c_str());
                return 1;
            }
        }
    }
    return 0;
}
