// The ADPCM decoders' peer: a stock decoder (ffmpeg) run on the same coded
// bytes. DVI goes to it as IMA ADPCM in a "KVAG" file (a 14-byte header:
// the tag, the data size, the rate and a stereo flag, all little-endian);
// XA as raw CD-ROM XA form-2 audio sectors, whose 128-byte sound groups
// carry the same 4-bit samples, filters and shifts as our blocks, laid out
// as the CD-ROM XA standard has them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kova {

using BYTES = std::vector<uint8_t>;

// Codes drawn at random (seeded): DVI mono two frames a byte, high nibble
// first, stereo one frame a byte, high nibble left; XA blocks of 28 frames
// (15 bytes mono, 30 stereo) with filters 0-3 and shifts 0-12.
BYTES ADPCM_randomdvi(uint32_t seed, int32_t frames, int32_t channels);
BYTES ADPCM_randomxa(uint32_t seed, int32_t blocks, int32_t channels);
// Two mono DVI streams of the same length as one stereo stream.
BYTES ADPCM_dvistereo(const BYTES& left, const BYTES& right);

// DVI data in a "KVAG" file.
BYTES ADPCM_kvag(const BYTES& dvi, int32_t rate, int32_t channels);
// XA blocks as 2,352-byte sectors of 18 sound groups each: a whole number of
// sectors' worth (8 mono or 4 stereo blocks a group, 18 groups a sector).
constexpr int32_t ADPCM_XASECTORBLOCKS = 18 * 8; // mono; stereo half as many
BYTES ADPCM_xasectors(const BYTES& xa, int32_t channels);

// Whether ffmpeg runs here.
bool ADPCM_havepeer();
// ffmpeg decodes the file at `in` with the demuxer ("kvag", "psxstr") into
// 16-bit interleaved samples at `pcm` ("/dev/null" drops them). False,
// with its messages in *error, when it fails.
bool ADPCM_peerrun(const std::string& in, const char* demuxer, const std::string& pcm, std::string* error = nullptr);
// The same for bytes in memory, through files in the work directory.
bool ADPCM_peerdecode(const BYTES& file, const char* demuxer, const std::string& dir, std::vector<int16_t>* out,
                      std::string* error = nullptr);

} // namespace kova
