/*
 * Turns a list of texts into sound clips and packs them into the disc's speech archives.
 * writespeech gathers its texts into one list for SPEECH_synth, which takes what it can from the
 * cache on disk and has worker threads speak the rest in batches, each recorded in one go and cut
 * at its silences. The clips come back in the order of the texts and are consumed by a running
 * index, so the text list and the archive loops must keep the same order. The cache key also
 * covers the synthesizer's version, voice and speed, so changing one of them has everything spoken
 * again.
 */
#include "tools/speechwriter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "lib/sys/bytes.h"
#include "tools/soundlevels.h"
#include "tools/teamwriter.h"
#include "tools/vivwriter.h"

#ifndef KOVA_GENCACHE
// Used when the environment names no cache. The default is relative, so it lies under the working
// directory unless the build defines this macro.
#define KOVA_GENCACHE ".gencache"
#endif

namespace kova {

namespace {

#include "speechtables.inc"

constexpr int32_t RATE = 22050;
constexpr const char* VOICE = "en-gb";
constexpr int32_t SPEED = 165;
// The largest phrase archive allowed, in bytes; writespeech throws above it.
constexpr int32_t PHRASEBLOCK = 467196;
// Phrases in each category 0-9, in slot order. They add up to 45 (1+3+3+4+6+4+24), the number of
// slots writespeech fills, so the table and that loop must change together.
constexpr int32_t cacheslots[10] = {1, 0, 0, 0, 3, 3, 4, 6, 4, 24};

// Reads the command's output to its end, then pclose waits for it to exit, so a file the command
// writes is finished on return. The exit status is dropped: a failure shows only as empty output
// or a missing file.
std::string run(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// Asked once a process, since every hash needs it. Error output is discarded, so a missing program
// gives an empty string, which SPEECH_synth takes as the sign to murmur.
const std::string& espeakversion()
{
    static const std::string v = run("espeak-ng --version 2>/dev/null");
    return v;
}

std::filesystem::path cachedir()
{
    // A variable that is set but empty counts as not set.
    const char* e = std::getenv("KOVA_GENCACHE");
    return std::filesystem::path(e && *e ? e : KOVA_GENCACHE) / "speech";
}

uint64_t hashof(const std::string& text)
{
    uint64_t h = 1469598103934665603ull;
    // The unsigned char keeps bytes above 127 from being sign-extended into the upper bits of the
    // hash.
    for (unsigned char c : espeakversion() + "|" + VOICE + "|" + std::to_string(SPEED) + "|" + text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

std::filesystem::path cachefile(const std::string& text)
{
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.pcm", static_cast<unsigned long long>(hashof(text)));
    return cachedir() / name;
}

// False means the text has to be spoken. An empty or odd-sized file counts as a miss, so a clip
// that came out empty is tried again by the next build instead of being kept.
bool readcache(const std::string& text, std::vector<int16_t>& pcm)
{
    std::ifstream f(cachefile(text), std::ios::binary);
    if (!f)
        return false;
    BYTES b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (b.size() < 2 || b.size() % 2)
        return false;
    pcm.resize(b.size() / 2);
    for (size_t i = 0; i < pcm.size(); i++)
        pcm[i] = int16_t(getle16(&b[2 * i]));
    return true;
}

// Directory and rename errors are swallowed: the clip still reaches the disc from memory, and a
// later build merely speaks it again.
void writecache(const std::string& text, const std::vector<int16_t>& pcm)
{
    std::filesystem::path p = cachefile(text);
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
    // Whole or not at all: a temporary name, then a rename.
    std::filesystem::path tmp = p;
    // Process and thread are both in the name, because two builds, or two workers given the same
    // text (players who share a surname), may write the same clip at once.
    tmp += ".tmp" + std::to_string(::getpid()) + "." +
        std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    {
        // The inner block closes the stream, and so flushes it, before the file gets its final
        // name.
        std::ofstream f(tmp, std::ios::binary);
        for (int16_t s : pcm) {
            // Low byte first whatever the host's byte order, as readcache expects.
            char b[2] = {char(uint16_t(s) & 0xFF), char(uint16_t(s) >> 8)};
            f.write(b, 2);
        }
        if (!f)
            return;
    }
    std::filesystem::rename(tmp, p, ec);
}

// A WAV file's mono 16-bit samples and rate.
std::vector<int16_t> readwav(const std::filesystem::path& path, int32_t* rate)
{
    std::ifstream f(path, std::ios::binary);
    BYTES b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out;
    *rate = RATE;
    // The first chunk follows the 12 bytes of "RIFF", file size and "WAVE". A missing file leaves
    // b empty, so the loop is skipped and the result is empty at the default rate.
    size_t at = 12;
    int channels = 1;
    while (at + 8 <= b.size()) {
        std::string tag(b.begin() + long(at), b.begin() + long(at) + 4);
        uint32_t size = getle32(&b[at + 4]);
        if (tag == "fmt " && at + 16 <= b.size()) {
            channels = getle16(&b[at + 10]);
            *rate = int32_t(getle32(&b[at + 12]));
        } else if (tag == "data") {
            // A data size that runs past the file is cut to what is there. Of several channels
            // only the first is taken.
            size_t end = std::min(b.size(), at + 8 + size_t(size));
            for (size_t i = at + 8; i + 2 * size_t(channels) <= end; i += 2 * size_t(channels))
                out.push_back(int16_t(getle16(&b[i])));
            break;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    return out;
}

// Only batches need this, as they are read as markup; speakone hands its text over plain.
std::string ssmlescape(const std::string& t)
{
    std::string o;
    for (char c : t) {
        if (c == '&')
            o += "&amp;";
        else if (c == '<')
            o += "&lt;";
        else if (c == '>')
            o += "&gt;";
        else
            o += c;
    }
    return o;
}

// Cut a batch spoken with long breaks into its lines: runs of near silence
// of at least 0.35 s separate them. Empty when the count does not match.
std::vector<std::vector<int16_t>> split(const std::vector<int16_t>& pcm, size_t count)
{
    std::vector<std::vector<int16_t>> out;
    // 22050 * 35 / 100 = 7717 samples, half the 700 ms break that speakbatch puts after each line,
    // so a shorter pause within a line does not cut it.
    const size_t gap = RATE * 35 / 100;
    size_t i = 0, n = pcm.size();
    auto quiet = [&](size_t k) { return std::abs(int(pcm[k])) < 200; };
    while (i < n) {
        while (i < n && quiet(i))
            i++;
        if (i >= n)
            break;
        size_t start = i, lastloud = i;
        // Each loud sample moves lastloud forward, so the piece ends only after a full gap without
        // one, or at the end of the recording.
        while (i < n && i - lastloud < gap) {
            if (!quiet(i))
                lastloud = i;
            i++;
        }
        // Keeps up to 10 ms (220 samples) before the first loud sample and 50 ms (1102) after the
        // last, so that soft starts and endings survive. Together they are shorter than the gap,
        // so neighbouring pieces cannot overlap.
        size_t from = start > RATE / 100 ? start - RATE / 100 : 0;
        size_t to = std::min(n, lastloud + RATE / 20);
        out.emplace_back(pcm.begin() + long(from), pcm.begin() + long(to));
    }
    if (out.size() != count)
        out.clear();
    return out;
}

// The text goes through a file, so quotes in a name never reach the shell. Calls with the same id
// reuse the same two files and must follow one another; speakbatch passes its batch number, which
// no other worker has.
std::vector<int16_t> speakone(const std::string& text, const std::filesystem::path& dir, int id)
{
    std::filesystem::path wav = dir / ("one" + std::to_string(id) + ".wav");
    std::filesystem::path txt = dir / ("one" + std::to_string(id) + ".txt");
    std::ofstream(txt) << text;
    run("espeak-ng -v " + std::string(VOICE) + " -s " + std::to_string(SPEED) + " -w '" + wav.string() + "' -f '" +
        txt.string() + "' 2>/dev/null");
    int32_t rate = RATE;
    std::vector<int16_t> pcm = readwav(wav, &rate);
    return SPEECH_resample(pcm, rate, RATE);
}

// Speaks texts (indexes into all) as one batch; falls back to one at a time.
void speakbatch(const std::vector<std::string>& all, const std::vector<size_t>& which,
                std::vector<std::vector<int16_t>>& out, const std::filesystem::path& dir, int id)
{
    std::filesystem::path wav = dir / ("batch" + std::to_string(id) + ".wav");
    std::filesystem::path ssml = dir / ("batch" + std::to_string(id) + ".xml");
    {
        std::ofstream f(ssml);
        f << "<speak>";
        for (size_t k : which)
            f << ssmlescape(all[k]) << "<break time=\"700ms\"/>";
        f << "</speak>";
    }
    run("espeak-ng -m -v " + std::string(VOICE) + " -s " + std::to_string(SPEED) + " -w '" + wav.string() +
        "' -f '" + ssml.string() + "' 2>/dev/null");
    int32_t rate = RATE;
    std::vector<int16_t> pcm = SPEECH_resample(readwav(wav, &rate), rate, RATE);
    std::vector<std::vector<int16_t>> parts = split(pcm, which.size());
    // The cut is used whole or not at all: with a wrong count nothing tells which piece belongs to
    // which text, so every line of the batch is then spoken alone.
    for (size_t j = 0; j < which.size(); j++) {
        std::vector<int16_t> clip = parts.empty() ? speakone(all[which[j]], dir, id) : std::move(parts[j]);
        // Cached as spoken, before writespeech levels it, so a new speech level takes effect
        // without speaking anything again.
        writecache(all[which[j]], clip);
        // No lock is needed: out already has its full size, and each index belongs to one batch
        // only.
        out[which[j]] = std::move(clip);
    }
}

// A murmur standing in for speech where espeak-ng is missing.
std::vector<int16_t> murmur(const std::string& text)
{
    // 200 ms and 60 ms more for each byte of text: "Oh!" gives 380 ms, or 8379 samples. The volume
    // below swells four times a second, up to a peak of 6000.
    size_t frames = size_t(RATE) * (200 + 60 * text.size()) / 1000;
    std::vector<int16_t> s(frames);
    for (size_t i = 0; i < frames; i++) {
        double t = double(i) / RATE;
        double syll = 0.5 + 0.5 * std::sin(2 * M_PI * 4 * t);
        s[i] = int16_t(std::lround(6000 * syll * std::sin(2 * M_PI * (120 + 20 * std::sin(2 * M_PI * 3 * t)) * t)));
    }
    return s;
}

} // namespace

std::vector<int16_t> SPEECH_resample(const std::vector<int16_t>& pcm, int32_t from, int32_t to)
{
    // Equal rates, an empty clip and a rate of zero or less all return the input unchanged.
    if (from == to || pcm.empty() || from <= 0 || to <= 0)
        return pcm;
    size_t n = size_t(double(pcm.size()) * to / from);
    std::vector<int16_t> out(n);
    for (size_t i = 0; i < n; i++) {
        double x = double(i) * from / to;
        size_t a = size_t(x);
        double f = x - double(a);
        // Both neighbours are held at the last sample, which the end of an upsampled clip needs: 4
        // samples doubled to 8 put the last one at position 3.5, between sample 3 and a sample 4
        // that does not exist.
        int16_t s0 = pcm[std::min(a, pcm.size() - 1)], s1 = pcm[std::min(a + 1, pcm.size() - 1)];
        out[i] = int16_t(std::lround(s0 + (s1 - s0) * f));
    }
    return out;
}

// Fills the cached clips first and collects the indexes of the others; when there are none, no
// thread or temporary directory is made.
std::vector<std::vector<int16_t>> SPEECH_synth(const std::vector<std::string>& texts)
{
    std::vector<std::vector<int16_t>> out(texts.size());
    std::vector<size_t> missing;
    for (size_t i = 0; i < texts.size(); i++)
        if (!readcache(texts[i], out[i]))
            missing.push_back(i);
    if (missing.empty())
        return out;
    if (espeakversion().empty()) {
        static std::once_flag warned;
        std::call_once(warned, [] {
            std::fprintf(stderr, "speechwriter: espeak-ng not found (scripts/deps.sh installs it): murmurs instead\n");
        });
        // Murmurs are not written to the cache, so real speech replaces them once espeak-ng is
        // installed.
        for (size_t i : missing)
            out[i] = murmur(texts[i]);
        return out;
    }
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kovaspeech" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    constexpr size_t BATCH = 60;
    std::vector<std::vector<size_t>> batches;
    // 130 missing texts make batches of 60, 60 and 10.
    for (size_t i = 0; i < missing.size(); i += BATCH)
        batches.emplace_back(missing.begin() + long(i), missing.begin() + long(std::min(missing.size(), i + BATCH)));
    std::atomic<size_t> next{0};
    // hardware_concurrency may return 0 when it cannot tell; the clamp still gives one worker
    // then, and never more than four.
    unsigned threads = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; t++)
        pool.emplace_back([&] {
            // The atomic counter hands each batch number to one worker; a worker stops when its
            // number is past the last batch.
            for (size_t b; (b = next++) < batches.size();)
                speakbatch(texts, batches[b], out, dir, int(b));
        });
    // The workers use this function's locals by reference and files in dir, so they must all end
    // before the directory is removed and the function returns.
    for (std::thread& t : pool)
        t.join();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return out;
}

std::string SPEECH_cueline(int32_t cue, int32_t* kind, int32_t* order)
{
    // Remarks the commentary makes about a player name him first (kind 1,
    // part order 1); the rest stand alone. Cues without a line of their own
    // take a general remark.
    struct LINE {
        int32_t cue;
        // Sets kind and order alike. The text of such a line is a lower-case continuation, since
        // the name is said before it.
        bool player;
        const char* text;
    };
    static const LINE lines[] = {{24, false, "They are really up against it now."},
            {58, false, "This could be the decisive moment."}, {59, false, "Lovely passing, they are keeping it well."},
            {86, false, "A quiet spell in the game."}, {87, false, "Neither side can find a way through."},
            {88, false, "They are running away with it now."}, {99, false, "Still no goals in this one."},
            {114, false, "The score stands at"}, {118, true, "picks up a knock."},
            {121, true, "gives it away from the set piece."}, {125, true, "takes it."},
            {126, true, "plays it short."}, {127, true, "finds his man perfectly."}, {128, true, "swings it long."},
            {129, true, "with a short one."}, {131, true, "launches it upfield."},
            {132, true, "makes a vital tackle."}, {134, true, "will be disappointed with that."},
            {135, true, "keeps it simple."}, {136, true, "is having a fine game."},
            {137, true, "with a long ball forward."}, {138, true, "and his side are on top."},
            {139, true, "cuts out the pass."}, {140, true, "wins it back."},
            {230, false, "This is turning into a rout."}, {241, true, "goes in hard."},
            {242, true, "threads it through."}, {243, true, "goes to ground."}, {244, true, "brings him down."},
            {245, true, "a clumsy challenge."}, {248, true, "has a clear run at goal!"},
            {252, true, "has been the best player on the pitch."}, {264, true, "scores!"},
            {265, true, "puts it away!"}, {266, true, "finds the net!"}, {267, true, "makes no mistake!"},
            {268, true, "with a fine finish!"}, {25, false, "The wall is lining up."},
            {26, false, "They can afford to relax about this one."}, {284, false, "They are building the wall."},
            {29, false, "A big kick from the keeper."}, {289, false, "The goalkeeper sends it long."},
            {324, true, "tries the volley!"}, {325, true, "on the ball again."},
            {326, true, "hits it long."}, {369, true, "with the equaliser!"}, {370, true, "levels the score!"},
            {377, true, "is booked."}, {395, true, "what a strike!"}, {400, true, "shoots!"},
            {403, true, "goes close!"}, {404, true, "just wide!"}, {412, true, "switches the play."},
            {413, true, "plays it forward."}, {414, true, "finds a team-mate in space."},
            {415, true, "passes it on."}, {417, true, "sends a long ball into the box."},
            {419, false, "It goes across the field."}, {420, true, "puts it into the box."},
            {431, true, "clears his lines."}, {450, true, "again!"},
            {459, false, "Into the closing stages now."}, {460, false, "Time is running out."},
            {461, false, "And we are under way."}, {462, false, "Not long to go now."},
            {463, false, "An early chance there."}};
    // The table is searched from the top, so its order is free, but a cue entered twice would only
    // ever use its first line.
    for (const LINE& l : lines)
        if (l.cue == cue) {
            *kind = l.player ? 1 : 0;
            *order = l.player ? 1 : 0;
            return l.text;
        }
    static const char* plain[] = {"What a moment this is.", "The crowd are on their feet.",
            "That was a fine piece of play.", "They will be disappointed with that.", "Here they come again.",
            "It's all happening now.", "A real test for the defence.", "The referee waves play on.",
            "That could prove costly.", "Good work in midfield.", "Not the best of decisions.",
            "They have to be patient here.", "What a chance that was!", "The pressure is building.",
            "That is a bold move.", "Everybody back in position.", "Oh, that was close!",
            "A lovely touch there.", "They're making it look easy.", "Plenty of time left yet."};
    *kind = 0;
    *order = 0;
    // Cue 45, for example, has no line of its own and takes entry 5, "It's all happening now."
    return plain[size_t(cue) % 20];
}

// Counts through the categories until it reaches the slot. Slot 0 is category 0, slots 1-3 are
// category 4 and slots 4-6 category 5, so slot 5 gives category 5, phrase 1. A slot outside the
// table gives -1 for both.
void SPEECH_cacheslotname(int32_t slot, int32_t* category, int32_t* phrase)
{
    int32_t n = 0;
    for (int32_t c = 0; c < 10; c++)
        for (int32_t p = 0; p < cacheslots[c]; p++, n++)
            if (n == slot) {
                *category = c;
                *phrase = p;
                return;
            }
    *category = *phrase = -1;
}

// Works in two passes over the same sequence: cue lines, situation variants, numbers,
// interjection, players, teams. The first pass collects texts and the second takes clips with at,
// so anything added to one must be added at the same place in the other.
void writespeech(const DISCWRITE& write)
{
    const WORLD& world = TEAMWRITER_world();
    // Every text first, so the missing ones are spoken together.
    std::vector<std::string> texts;
    std::vector<std::string> cuelines(464);
    std::vector<int32_t> cuekind(464), cueorder(464);
    for (int32_t c = 0; c < 464; c++)
        cuelines[size_t(c)] = SPEECH_cueline(c, &cuekind[size_t(c)], &cueorder[size_t(c)]);
    static const char* variantwords[] = {"And now, ", "Well, ", "Look at this, ", "Once more, ", "Yes, ",
            "Again, ", "Here we go, ", "Listen, ", "Right, ", "So, "};
    // The opening words repeat after ten variants: variant 12 starts like variant 2, with "Look at
    // this, ".
    auto situation = [&](int32_t cue, int32_t v) { return variantwords[v % 10] + cuelines[size_t(cue)]; };
    for (const std::string& l : cuelines)
        texts.push_back(l);
    for (int32_t c = 0; c < 464; c++)
        for (int32_t v = 0; v < speechvariants[c]; v++)
            texts.push_back(situation(c, v));
    for (int32_t n = 0; n <= 20; n++)
        texts.push_back(std::to_string(n));
    texts.push_back("Oh!");
    for (const WORLDPLAYER& p : world.players)
        texts.push_back(p.surname);
    for (const WORLDTEAM& t : world.teams)
        texts.push_back(t.longname);
    std::vector<std::vector<int16_t>> clips = SPEECH_synth(texts);
    for (std::vector<int16_t>& clip : clips)
        clip = LEVEL_speech(clip);
    size_t at = 0;
    // The cue clips are kept apart because the phrase archives pick them by cue number, some of
    // them twice, while at runs on through the rest.
    std::vector<std::vector<int16_t>> cueclip(clips.begin(), clips.begin() + 464);
    at = 464;

    auto patch = [](std::string name, int32_t type, const std::vector<int16_t>& pcm) {
        VIVPATCH p;
        p.name = std::move(name);
        p.type = type;
        p.pcm = pcm;
        return p;
    };
    // Situation archives: one a variant, loaded on demand and trimmed.
    for (int32_t c = 0; c < 464; c++)
        for (int32_t v = 0; v < speechvariants[c]; v++) {
            VIVSPEC s;
            s.queue = 4;
            VIVPATCH p = patch("S" + std::to_string(c), c, clips[at++]);
            p.kind = cuekind[size_t(c)];
            p.order = cueorder[size_t(c)];
            s.patches.push_back(std::move(p));
            char name[40];
            std::snprintf(name, sizeof name, "AUDIO\\PTCH\\%03d_%03d.VIV", c, v);
            write(name, VIV_archive(s));
        }
    std::vector<VIVPATCH> numbers;
    for (int32_t n = 0; n <= 20; n++) {
        const std::vector<int16_t>& clip = clips[at++];
        for (int form = 0; form < 2; form++) {
            char name[32];
            // Form 1 of the number 7 is named "10A10700"; both forms share one clip.
            std::snprintf(name, sizeof name, "10A%1d%02d00", form, n);
            numbers.push_back(patch(name, 407, clip));
        }
    }
    VIVPATCH interjection = patch("OH", 437, clips[at++]);
    // Phrase cache: slot 0 (the pre-match phrase) and then every cue spread
    // over the other 44, each under its block's size.
    for (int32_t slot = 0; slot < 45; slot++) {
        int32_t category, phrase;
        SPEECH_cacheslotname(slot, &category, &phrase);
        VIVSPEC s;
        // The pre-match archive is never evicted and its phrases never
        // removed when said: it carries the numbers and the interjection.
        // The others go in queue 6, which nothing trims or empties: the
        // cache alone unloads what it holds (queues 1 and 4 are trimmed
        // during a match and emptied after it).
        s.queue = slot == 0 ? 5 : 6;
        s.flags = slot == 0 ? 0 : 8;
        if (slot == 0) {
            s.patches = numbers;
            s.patches.push_back(interjection);
        }
        for (int32_t c = 0; c < 464; c++) {
            // The score line is wanted at any time: it rides with the numbers.
            bool prematch = c == 0 || c == 114;
            // Cue 45 goes to slot 1 + 45 % 44 = 2. Cues 0 and 114 are in slot 0 and also in their
            // ordinary slots, 1 and 27. Slots 1-24 get 11 cues each, the others 10.
            if ((slot == 0 && !prematch) || (slot > 0 && 1 + c % 44 != slot))
                continue;
            VIVPATCH p = patch("C" + std::to_string(c), c, cueclip[size_t(c)]);
            p.kind = cuekind[size_t(c)];
            p.order = cueorder[size_t(c)];
            s.patches.push_back(std::move(p));
        }
        BYTES file = VIV_archive(s);
        if (file.size() > size_t(PHRASEBLOCK))
            throw std::runtime_error("speechwriter: a phrase archive is larger than its cache block");
        char name[40];
        std::snprintf(name, sizeof name, "AUDIO\\PHRS\\%03d_%03d.VIV", category, phrase);
        write(name, file);
    }
    // Player names, letters A-F: one take of the name under each.
    for (const WORLDPLAYER& p : world.players) {
        const std::vector<int16_t>& clip = clips[at++];
        VIVSPEC s;
        s.queue = 0;
        for (char letter = 'A'; letter <= 'F'; letter++) {
            char name[16];
            // The remainder keeps the number within five digits, in the patch names and the path
            // alike: id 123456 becomes 23456.
            std::snprintf(name, sizeof name, "P%05d%c", p.id % 100000, letter);
            s.patches.push_back(patch(name, 464, clip));
        }
        char path[40];
        std::snprintf(path, sizeof path, "AUDIO\\PLRS\\P%05d.VIV", p.id % 100000);
        write(path, VIV_archive(s));
    }
    // Team names: letters A, B and E of type 466 and A and D of type 465
    // for the match; the intro's names alone.
    for (const WORLDTEAM& t : world.teams) {
        const std::vector<int16_t>& clip = clips[at++];
        auto name = [&](char letter) {
            char n[16];
            std::snprintf(n, sizeof n, "T%05d%c", t.id % 100000, letter);
            return std::string(n);
        };
        // Five patches made from one clip, since the letters and types differ only in name here.
        VIVSPEC game;
        game.queue = 0;
        for (char l : {'A', 'B', 'E'})
            game.patches.push_back(patch(name(l), 466, clip));
        for (char l : {'A', 'D'})
            game.patches.push_back(patch(name(l), 465, clip));
        VIVSPEC intro;
        intro.queue = 2;
        for (char l : {'A', 'B', 'E'})
            intro.patches.push_back(patch(name(l), 466, clip));
        char path[40];
        std::snprintf(path, sizeof path, "AUDIO\\GAMT\\T%05d.VIV", t.id % 100000);
        write(path, VIV_archive(game));
        std::snprintf(path, sizeof path, "AUDIO\\INTT\\T%05d.VIV", t.id % 100000);
        write(path, VIV_archive(intro));
    }
}

} // namespace kova
