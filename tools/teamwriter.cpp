#include "tools/teamwriter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>

#include "lib/sys/bytes.h"
#include "services/teamdb.h"
#include "tools/fontwriter.h"
#include "tools/langwriter.h"
#include "tools/packer.h"

namespace kova {

namespace {

// The world's own generator, so that every build writes the same world.
struct WORLDRANDOM {
    uint32_t state;
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int32_t range(int32_t lo, int32_t hi) { return lo + int32_t(next() % uint32_t(hi - lo + 1)); }
};

// ---------------------------------------------------------------------------
// Names.

// The 64 national sides by team id (the ids the presentation's flag sheet
// and the commentary know), each an invented country.
struct NATION {
    int32_t teamid;
    const char* name;
};

constexpr NATION nations[64] = {
    {85, "Aldovia"},   {86, "Belvaria"},   {87, "Corvenna"},  {88, "Drasmark"},   {57, "Eskaland"},  {58, "Fenmora"},
    {59, "Galdessa"},  {60, "Hestravia"},  {61, "Isterholm"}, {62, "Jorvania"},   {63, "Kalderra"},  {64, "Lunmark"},
    {65, "Marvessa"},  {603, "Norvalen"},  {599, "Ostrelia"}, {66, "Pellvania"},  {67, "Quenmora"},  {68, "Rovaland"},
    {69, "Selvaria"},  {70, "Tarvossa"},   {71, "Ulmaren"},   {72, "Valdoria"},   {601, "Wenstria"}, {41, "Xandovia"},
    {42, "Yrsland"},   {43, "Zorvania"},   {602, "Brammark"}, {46, "Calvonia"},   {47, "Dunmora"},   {48, "Elvastra"},
    {49, "Fargonia"},  {639, "Glenvaria"}, {51, "Halvessa"},  {641, "Ivarland"},  {52, "Kestrovia"}, {53, "Lorvenia"},
    {25, "Morvalia"},  {54, "Nestaria"},   {55, "Orvenholm"}, {56, "Pramvola"},   {26, "Rendavia"},  {27, "Solmaris"},
    {28, "Tervania"},  {29, "Umbravia"},   {31, "Vestmora"},  {32, "Wardovia"},   {33, "Yvelmark"},  {34, "Zandria"},
    {35, "Arvenland"}, {604, "Borvessa"},  {647, "Cindrova"}, {36, "Delvaria"},   {37, "Eldmark"},   {38, "Fjällmora"},
    {39, "Grenvola"},  {40, "Harrowmark"}, {640, "Ilvessa"},  {635, "Karvonia"},  {14, "Lindavia"},  {15, "Mossvania"},
    {18, "Nordessa"},  {17, "Oskavia"},    {19, "Pirenholm"}, {600, "Quarvenia"},
};

// Sounds of each nation's names: stems and endings for towns and surnames.
struct STYLE {
    std::vector<const char*> onsets, vowels, codas, towns, surnames;
};

const std::vector<STYLE>& styles()
{
    static const std::vector<STYLE> s = {
        {{"Br", "C", "D", "Gr", "H", "K", "L", "M", "P", "Sh", "T", "W"},
         {"a", "e", "i", "o", "u", "ay"},
         {"ck", "d", "ld", "m", "n", "rn", "st", "th"},
         {"ford", "bury", "wick", "moor", "stead", "haven", "gate"},
         {"ley", "ton", "wood", "er", "by", "ham", "son"}},
        {{"B", "D", "F", "G", "H", "K", "L", "M", "R", "Sch", "St", "W"},
         {"a", "e", "i", "o", "u", "ä", "ö", "ü"},
         {"b", "ck", "ld", "n", "nd", "rg", "t", "tz"},
         {"burg", "dorf", "hausen", "feld", "stadt", "heim", "bach"},
         {"mann", "er", "ke", "hardt", "inger", "rich", "wald"}},
        {{"B", "Ch", "D", "F", "G", "L", "M", "P", "R", "S", "T", "V"},
         {"a", "e", "i", "o", "ou", "é"},
         {"l", "n", "r", "rt", "s", "v", "ss", "nd"},
         {"ville", "court", "mont", "lieu", "bourg", "val", "champ"},
         {"ier", "ot", "eau", "and", "in", "et", "aux"}},
        {{"B", "C", "D", "G", "J", "L", "M", "N", "P", "R", "S", "V"},
         {"a", "e", "i", "o", "u", "á", "í"},
         {"l", "n", "r", "rr", "s", "d", "nt", "lv"},
         {"dilla", "era", "ados", "ona", "oso", "ueña", "ejo"},
         {"ez", "ado", "era", "ino", "oso", "anes", "ero"}},
        {{"B", "D", "F", "G", "H", "K", "L", "M", "N", "S", "T", "V"},
         {"a", "e", "i", "o", "y", "å", "ä", "ö"},
         {"g", "k", "l", "n", "rg", "st", "nd", "m"},
         {"holm", "sund", "vik", "by", "köping", "ås", "torp"},
         {"ström", "berg", "lund", "qvist", "gren", "dahl", "son"}},
        {{"B", "C", "D", "F", "G", "L", "M", "N", "P", "R", "S", "V"},
         {"a", "e", "i", "o", "u"},
         {"l", "n", "r", "s", "t", "nd", "rc", "cc"},
         {"ano", "ese", "ona", "ello", "ino", "ara", "erno"},
         {"ini", "etti", "ello", "one", "ari", "ucci", "ato"}},
    };
    return s;
}

std::string capitalised(std::string s)
{
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z')
        s[0] = char(s[0] - 32);
    return s;
}

// Length in characters of a UTF-8 text.
size_t characters(const std::string& s)
{
    size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

// The first n characters of a UTF-8 text.
std::string firstcharacters(const std::string& s, size_t n)
{
    size_t count = 0, i = 0;
    for (; i < s.size(); i++) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (count == n)
                break;
            count++;
        }
    }
    return s.substr(0, i);
}

std::string stem(const STYLE& style, WORLDRANDOM& r)
{
    std::string s = style.onsets[r.next() % style.onsets.size()];
    s += style.vowels[r.next() % style.vowels.size()];
    s += style.codas[r.next() % style.codas.size()];
    return s;
}

// A drawn name that reads as a swear word takes the style's next onset in
// place of its own, and so on until it reads as none: no draw more, so
// every other name of the world stays as drawn.
std::string decentname(const STYLE& style, const std::string& name)
{
    if (TEAMWRITER_decent(name))
        return name;
    size_t own = 0, length = 0;
    for (size_t i = 0; i < style.onsets.size(); i++) {
        const std::string onset = capitalised(style.onsets[i]);
        if (onset.size() > length && name.compare(0, onset.size(), onset) == 0)
            own = i, length = onset.size();
    }
    for (size_t k = 1; k < style.onsets.size(); k++) {
        const std::string other = capitalised(style.onsets[(own + k) % style.onsets.size()]) + name.substr(length);
        if (TEAMWRITER_decent(other))
            return other;
    }
    throw std::runtime_error("team database: no decent name for " + name);
}

// ---------------------------------------------------------------------------
// Leagues.

struct LEAGUEPLAN {
    int32_t nation; // the nation whose clubs play in it; -1 for the national sides
    int32_t teams;
    const char* pattern[6]; // league name with %s for the nation (UTF-8)
    std::vector<int32_t> ids; // team ids that must be in it
};

const char* const leaguepattern[6] = {"League of %s", "Liga von %s", "Ligue de %s",
                                      "Liga de %s",   "%s-ligan",    "Lega di %s"};
const char* const secondpattern[6] = {"%s Second Tier", "%s Zweite Liga", "%s Deuxième Division",
                                      "%s Segunda",     "%s Division 2",  "%s Serie Cadetta"};
const char* const nationalname[6] = {"National Sides",         "Nationalteams", "Sélections nationales",
                                     "Selecciones nacionales", "Landslag",      "Nazionali"};
const char* const legendsname[6] = {"Legends", "Legenden", "Légendes", "Leyendas", "Legender", "Leggende"};

// League index -> plan. The sizes fit the competitions of each league: the
// season calendar (at most 22 teams a season), the tournament groups and the
// play-off bracket; the national league holds every side of the flag table.
std::vector<LEAGUEPLAN> leagueplans()
{
    return {
        {0, 18, {}, {73, 76, 84}},
        {1, 20, {}, {190, 203, 215, 214, 213, 209, 196, 198}},
        {2, 20, {}, {543, 547, 176, 178}},
        {3, 18, {}, {181, 183, 104}},
        {-1, 64, {}, {}},
        {4, 18, {}, {143, 144, 125}},
        {5, 14, {}, {507, 508}},
        {6, 18, {}, {121, 124, 130}},
        {7, 12, {}, {131, 134}},
        {8, 22, {}, {74, 98, 107}},
        {9, 16, {}, {118, 92}},
        {10, 20, {}, {550, 558, 564}},
        {-2, 8, {}, {}},
        {0, 16, {}, {}},
    };
}

// Derby pairs of the commentary: both clubs of a pair share their town.
const int32_t derbies[][2] = {{190, 203}, {215, 214}, {213, 209}, {74, 98}, {181, 183}, {143, 144}, {121, 124}};

const char* const clubkinds[] = {"Athletic", "Rovers",  "United", "Town",   "City",   "Wanderers", "Albion",
                                 "Sporting", "Olympic", "Union",  "Dynamo", "Racing", "Rangers",   "Academy"};

// The letters of a name for an abbreviation: A to Z, accented letters
// as their plain letter, anything else left out.
std::string plainletters(const std::string& name)
{
    static const char* const accented = "AAAAAAACEEEEIIIIDNOOOOO.OUUUUYPSaaaaaaaceeeeiiiidnooooo/ouuuuypy";
    std::string out;
    for (unsigned char c : LANGWRITER_latin1(name)) {
        if (c >= 0xC0 && accented[c - 0xC0] >= 'A')
            c = static_cast<unsigned char>(accented[c - 0xC0]);
        if (std::isalpha(c) && c < 0x80)
            out += char(std::toupper(c));
    }
    return out;
}

// Short names as the papers print them: three capitals from the town (or
// country). The first three letters, unless another town starts with them
// too: then the first letter and the two where this town parts from the
// others ("DFO" for Daldford beside Daldgate); two clubs of one town take
// its first two letters and their kind's ("DUC" and "DUU" for Dusthaven's
// City and United). Should those be taken, the first letter and two later
// consonants, else two later letters. Nations come first, told apart from
// the other nations.
void abbreviate(WORLD& w)
{
    std::set<std::string> taken;
    std::vector<size_t> order;
    for (int32_t i : w.leagues[TEAMDB_NATIONALLEAGUE].teams)
        order.push_back(size_t(i));
    for (size_t i = 0; i < w.teams.size(); i++)
        if (std::find(order.begin(), order.end(), i) == order.end())
            order.push_back(i);
    std::map<std::string, int> towns;
    std::set<std::string> countries;
    for (const WORLDTEAM& t : w.teams)
        towns[plainletters(t.mediumname)]++;
    for (int32_t i : w.leagues[TEAMDB_NATIONALLEAGUE].teams)
        countries.insert(plainletters(w.teams[size_t(i)].mediumname));
    const size_t nations = countries.size();
    for (size_t n = 0; n < order.size(); n++) {
        const size_t i = order[n];
        // A country is told from the other countries.
        const bool nation = n < nations;
        WORLDTEAM& t = w.teams[i];
        const std::string letters = plainletters(t.mediumname);
        std::string kind;
        if (t.longname.size() > t.mediumname.size() && t.longname.compare(0, t.mediumname.size(), t.mediumname) == 0)
            kind = plainletters(t.longname.substr(t.mediumname.size()));
        // How far this town runs with another that starts alike.
        size_t alike = 0;
        for (const auto& [other, count] : towns)
            if (other != letters && other.compare(0, 3, letters, 0, 3) == 0 && (!nation || countries.count(other))) {
                size_t n = 0;
                while (n < other.size() && n < letters.size() && other[n] == letters[n])
                    n++;
                alike = std::max(alike, n);
            }
        std::vector<std::string> candidates;
        if (towns[letters] > 1 && !kind.empty() && letters.size() >= 2)
            candidates.push_back(letters.substr(0, 2) + kind[0]);
        if (alike >= 3 && alike + 1 < letters.size())
            candidates.push_back(letters.substr(0, 1) + letters.substr(alike, 2));
        if (alike < 3)
            candidates.push_back(letters.substr(0, 3));
        auto consonant = [](char c) { return std::strchr("AEIOUY", c) == nullptr; };
        for (int pass = 0; pass < 2; pass++)
            for (size_t a = 1; a < letters.size(); a++)
                for (size_t b = a + 1; b < letters.size(); b++)
                    if (pass == 1 || (consonant(letters[a]) && consonant(letters[b])))
                        candidates.push_back(std::string(1, letters[0]) + letters[a] + letters[b]);
        t.shortname.clear();
        for (const std::string& c : candidates)
            if (c.size() == 3 && taken.insert(c).second) {
                t.shortname = c;
                break;
            }
        if (t.shortname.empty())
            throw std::runtime_error("team database: no short name left for " + t.longname);
    }
}

// ---------------------------------------------------------------------------
// Players and teams.

// Squad order of a club: keeper, four defenders, four midfielders, two
// forwards (the starters), then the reserves.
constexpr uint8_t squadpositions[22] = {0, 2, 3, 3, 4, 5, 6, 6, 7, 9, 10, 0, 1, 4, 6, 8, 3, 5, 9, 7, 2, 10};
constexpr int indoorstarters[6] = {0, 2, 5, 7, 9, 10};

} // namespace

int32_t TEAMWRITER_decent(const std::string& name)
{
    // Swear words and slurs of the six languages, as plain lower-case letters.
    static const char* const words[] = {
        "shit", "fuck",   "cunt",    "piss",   "cock",  "dick",   "twat",    "wank",  "arse",    "slut",  "bitch",
        "crap", "tit",    "porn",    "nazi",   "anus",  "penis",  "fick",    "fotze", "scheiss", "hure",  "merde",
        "pute", "putain", "connard", "salope", "puta",  "mierda", "polla",   "culo",  "joder",   "cazzo", "merda",
        "figa", "stronz", "troia",   "kuk",    "fitta", "knull",  "horunge", "javla"};
    std::string letters = plainletters(name);
    for (char& c : letters)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* w : words)
        if (letters.find(w) != std::string::npos)
            return 0;
    return 1;
}

int32_t TEAMWRITER_outdoorformation(int32_t draw)
{
    // Half the clubs play 4-3-3, the others the sweeper's 1-3-4-2, 4-2-4 or
    // 4-5-1: with three forwards against a back four a match has more of
    // football's fouls and fewer balls cleared over the touch line.
    static constexpr int32_t FORMATIONS[6] = {2, 2, 0, 1, 2, 3};
    return FORMATIONS[draw < 0 ? 0 : draw > 5 ? 5 : draw];
}

int32_t TEAMWRITER_indoorformation(int32_t draw)
{
    // Two in three clubs play 2-2-1, the others 2-1-2: a six-a-side team
    // with one forward keeps four men behind the ball.
    static constexpr int32_t FORMATIONS[3] = {6, 8, 8};
    return FORMATIONS[draw < 0 ? 0 : draw > 2 ? 2 : draw];
}

int32_t TEAMWRITER_attributebias(int32_t position, int32_t a)
{
    int32_t v = 0;
    if (position == 0) {
        if (a == 2 || a == 0)
            v += 3;
        if (a == 4 || a == 9)
            v -= 3;
        return v;
    }
    if (position >= 8 && (a == 4 || a == 5 || a == 9))
        v += 2;
    if (position >= 1 && position <= 4 && (a == 2 || a == 3))
        v += 2;
    switch (a) {
    case 0:
        return v + 8;
    case 2:
        return v - 10;
    case 5:
        return v + 6;
    case 15:
        return v + 8;
    default:
        return v;
    }
}

namespace {

void makeplayer(WORLD& w, WORLDRANDOM& r, int32_t nation, int32_t quality, uint8_t position, uint8_t shirt)
{
    WORLDPLAYER p{};
    p.id = int32_t(w.players.size());
    const STYLE& style = styles()[size_t(nation) % styles().size()];
    for (;;) {
        p.surname = decentname(style, capitalised(stem(style, r)) + style.surnames[r.next() % style.surnames.size()]);
        if (characters(p.surname) <= 14)
            break;
    }
    p.initial = char('A' + r.range(0, 25));
    uint8_t* b = p.bytes;
    b[DBPLAYER_INITIAL] = uint8_t(p.initial);
    b[DBPLAYER_POSITION] = position;
    b[DBPLAYER_SHIRT] = shirt;
    int sum = 0;
    for (int a = 0; a < 16; a++) {
        int v = quality + r.range(-3, 3) + TEAMWRITER_attributebias(position, a);
        v = std::clamp(v, 1, 15);
        b[DBPLAYER_ATTRIBUTES + a] = uint8_t(v);
        sum += v;
    }
    b[DBPLAYER_ATTRIBUTE16] = uint8_t(std::min(99, 20 + sum * 80 / (16 * 15)));
    b[DBPLAYER_SKIN] = uint8_t(r.range(23, 26));
    b[DBPLAYER_HAIR] = uint8_t(r.range(27, 30));
    w.players.push_back(p);
    (void)nation;
}

// Team bytes that depend on the squad: the averages of the first 16.
void squadratings(WORLD& w, WORLDTEAM& t)
{
    int sum[32] = {};
    int strength = 0;
    size_t n = std::min<size_t>(16, t.players.size());
    for (size_t i = 0; i < n; i++) {
        const uint8_t* p = w.players[size_t(t.players[i])].bytes;
        for (int b = 0; b < 32; b++)
            sum[b] += p[b];
        strength += p[DBPLAYER_ATTRIBUTE16] * 15 / 100;
    }
    int d = int(n);
    t.bytes[22] = uint8_t(sum[16] / d);
    t.bytes[23] = uint8_t(sum[12] / d);
    t.bytes[24] = uint8_t(sum[15] / d);
    t.bytes[25] = uint8_t(sum[18] / d);
    t.bytes[26] = uint8_t(sum[13] / d);
    t.bytes[27] = uint8_t(sum[27] / d);
    t.bytes[28] = uint8_t(sum[11] / d);
    t.bytes[29] = uint8_t(sum[11] / d);
    t.bytes[DBTEAM_STRENGTH] = uint8_t(strength / d);
}

// The kit colours a team may wear: none that a goalkeeper's shirt is drawn
// in, and none that the kit choice puts in place of a clashing colour (it
// gives 10, 11 and 14 for these), so that a substituted shirt meets neither
// a keeper's nor the other side's.
constexpr int32_t TEAMCOLOURS[] = {0, 2, 3, 4, 5, 8, 19};

// The shorts worn with a shirt colour: one colour for each, never the
// shirt's own (a back number is painted in the shorts' colour), so that two
// sides whose shirts differ wear different shorts too.
int shortsof(int shirt)
{
    switch (shirt) {
    case 0: return 2; // white, blue
    case 2: return 0;
    case 3: return 4; // yellow, green
    case 4: return 3;
    case 5: return 8; // red, lilac
    case 8: return 19; // lilac, orange
    default: return 5; // orange, red
    }
}

void teambytes(WORLDTEAM& t, WORLDRANDOM& r)
{
    uint8_t* b = t.bytes;
    b[DBTEAM_MOOD] = uint8_t(r.range(1, 3));
    b[DBTEAM_VALUE] = uint8_t(r.range(0, 2));
    b[DBTEAM_FORMATION] = uint8_t(TEAMWRITER_outdoorformation(r.range(0, 5)));
    b[DBTEAM_INDOORFORMATION] = uint8_t(TEAMWRITER_indoorformation(r.range(0, 2)) - 6);
    b[DBTEAM_PITCH] = uint8_t(r.range(0, 2));
    // Three different team colours; home shirts in the first, away in the
    // second. They are never a colour a goalkeeper's kit is drawn in, so that
    // the keepers stand out from both sides (view/kitcolours_test); drawn
    // by a generator of their own, the world's draws are those they always
    // were.
    int d0 = r.range(0, 22), d1, d2;
    do
        d1 = r.range(0, 22);
    while (d1 == d0);
    do
        d2 = r.range(0, 22);
    while (d2 == d0 || d2 == d1);
    WORLDRANDOM own{r.state ^ 0x9E3779B9u};
    const int32_t n = int32_t(std::size(TEAMCOLOURS));
    int c0 = TEAMCOLOURS[own.range(0, n - 1)], c1, c2;
    do
        c1 = TEAMCOLOURS[own.range(0, n - 1)];
    while (c1 == c0);
    // The third (the trim, a number's outline) apart from the shorts, the
    // number's colour.
    do
        c2 = TEAMCOLOURS[own.range(0, n - 1)];
    while (c2 == c0 || c2 == c1 || c2 == shortsof(c0) || c2 == shortsof(c1));
    b[DBTEAM_COLOURS] = uint8_t(c0);
    b[DBTEAM_COLOURS + 1] = uint8_t(c1);
    b[DBTEAM_COLOURS + 2] = uint8_t(c2);
    b[39] = uint8_t(r.range(1, 20)); // home jersey style + 1
    b[40] = uint8_t(r.range(1, 20)); // away
    b[41] = uint8_t(r.range(1, 2)); // thigh codes
    b[42] = uint8_t(r.range(1, 2));
    b[43] = uint8_t(r.range(1, 2)); // sock codes
    b[44] = uint8_t(r.range(1, 2));
    const int home[9] = {c0, c1, c2, shortsof(c0), c0, c0, c1, c2, c0};
    const int away[9] = {c1, c0, c2, shortsof(c1), c1, c1, c0, c2, c1};
    for (int i = 0; i < 9; i++) {
        b[45 + i] = uint8_t(home[i]);
        b[54 + i] = uint8_t(away[i]);
    }
    for (int i = 0; i < 11; i++)
        b[DBTEAM_STARTERS + i] = 1;
    for (int i : indoorstarters)
        b[DBTEAM_INDOORSTARTERS + i] = 1;
}

// Ranks 1, 2, ... by strength within a league (the strongest first).
void rankleague(WORLD& w, const WORLDLEAGUE& l)
{
    std::vector<int32_t> order = l.teams;
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return w.teams[size_t(a)].bytes[DBTEAM_STRENGTH] > w.teams[size_t(b)].bytes[DBTEAM_STRENGTH];
    });
    for (size_t i = 0; i < order.size(); i++)
        w.teams[size_t(order[i])].bytes[DBTEAM_RANK] = uint8_t(std::min<size_t>(i + 1, 127));
}

WORLD makeworld()
{
    WORLD w;
    WORLDRANDOM r{0x4B6F7661u};
    std::vector<LEAGUEPLAN> plans = leagueplans();
    std::set<int32_t> taken;
    for (const NATION& n : nations)
        taken.insert(n.teamid);
    for (const LEAGUEPLAN& p : plans)
        taken.insert(p.ids.begin(), p.ids.end());
    int32_t nextid = 100;
    auto freshid = [&] {
        while (taken.count(nextid))
            nextid++;
        taken.insert(nextid);
        return nextid;
    };
    std::map<int32_t, std::string> derbytown;
    std::set<std::string> townsused;
    // The nationality of every club player, for the national squads.
    std::vector<int32_t> nationality;

    for (size_t li = 0; li < plans.size(); li++) {
        const LEAGUEPLAN& plan = plans[li];
        WORLDLEAGUE league;
        // The national league is id 45; the legends' league, whose players
        // no trade may move, id 64.
        league.id = plan.nation == -2 ? 64 : 41 + int32_t(li);
        if (plan.nation == -1) {
            for (int lang = 0; lang < 6; lang++)
                league.name[size_t(lang)] = nationalname[lang];
            w.leagues.push_back(league);
            continue; // filled below, from the clubs' players
        }
        bool legends = plan.nation == -2;
        int32_t nation = legends ? 0 : plan.nation;
        bool second = li == 13;
        for (int lang = 0; lang < 6; lang++) {
            char text[96];
            if (legends)
                std::snprintf(text, sizeof text, "%s", legendsname[lang]);
            else
                std::snprintf(text, sizeof text, second ? secondpattern[lang] : leaguepattern[lang],
                              nations[nation].name);
            league.name[size_t(lang)] = text;
        }
        const STYLE& style = styles()[size_t(nation) % styles().size()];
        for (int32_t k = 0; k < plan.teams; k++) {
            WORLDTEAM t{};
            t.id = k < int32_t(plan.ids.size()) ? plan.ids[size_t(k)] : freshid();
            std::string town;
            for (const auto& pair : derbies)
                for (int side = 0; side < 2; side++)
                    if (pair[side] == t.id && derbytown.count(pair[1 - side]))
                        town = derbytown[pair[1 - side]];
            if (town.empty()) {
                do
                    town = decentname(style, capitalised(stem(style, r)) + style.towns[r.next() % style.towns.size()]);
                while (characters(town) > 11 || townsused.count(town));
                townsused.insert(town);
            }
            derbytown[t.id] = town;
            if (legends) {
                t.longname = std::string(nations[k * 3].name) + " Legends";
                t.mediumname = firstcharacters(nations[k * 3].name, 11);
            } else {
                std::string kind = clubkinds[r.next() % (sizeof clubkinds / sizeof *clubkinds)];
                // Two clubs of one town never share their kind.
                for (const auto& other : w.teams)
                    if (other.mediumname == town && other.longname == town + " " + kind)
                        kind = kind == "City" ? "United" : "City";
                t.longname = town + " " + kind;
                t.mediumname = town;
            }
            teambytes(t, r);
            int32_t quality = legends ? r.range(11, 13) : r.range(5, 11);
            int32_t size = r.range(18, 22);
            for (int32_t i = 0; i < size; i++) {
                // Most players of a club are of its own country.
                int32_t own = legends ? k * 3 : (r.range(0, 9) < 8 ? nation : r.range(12, 63));
                t.players.push_back(int32_t(w.players.size()));
                makeplayer(w, r, own, quality, squadpositions[i], uint8_t(i + 1));
                nationality.push_back(legends ? -1 : own);
            }
            squadratings(w, t);
            league.teams.push_back(int32_t(w.teams.size()));
            w.teams.push_back(t);
        }
        rankleague(w, league);
        w.leagues.push_back(league);
    }

    // National sides: the best club players of each country by position,
    // the rest home-based players of their own. Shared players keep their
    // club number and wear a second one for their country.
    WORLDLEAGUE& national = w.leagues[TEAMDB_NATIONALLEAGUE];
    for (int32_t k = 0; k < 64; k++) {
        WORLDTEAM t{};
        t.id = nations[k].teamid;
        t.longname = nations[k].name;
        t.mediumname = firstcharacters(nations[k].name, 11);
        teambytes(t, r);
        int32_t quality = k < 12 ? r.range(9, 12) : r.range(5, 10);
        std::set<int32_t> picked;
        for (int32_t i = 0; i < 18; i++) {
            uint8_t position = squadpositions[i];
            // The best of his line, else the best outfield player for an
            // outfield place.
            auto line = [](uint8_t kind) { return kind == 0 ? 0 : kind <= 4 ? 1 : kind <= 7 ? 2 : 3; };
            int32_t best = -1;
            for (int pass = 0; pass < 2 && best < 0; pass++)
                for (size_t p = 0; p < nationality.size(); p++) {
                    if (nationality[p] != k || picked.count(int32_t(p)))
                        continue;
                    const uint8_t* b = w.players[p].bytes;
                    if ((b[DBPLAYER_POSITION] == 0) != (position == 0))
                        continue;
                    if (pass == 0 && line(b[DBPLAYER_POSITION]) != line(position))
                        continue;
                    if (best < 0 || b[DBPLAYER_ATTRIBUTE16] > w.players[size_t(best)].bytes[DBPLAYER_ATTRIBUTE16])
                        best = int32_t(p);
                }
            if (best < 0 || i % 3 == 2) {
                best = int32_t(w.players.size());
                makeplayer(w, r, k, quality, position, uint8_t(i + 1));
                nationality.push_back(-1);
            }
            picked.insert(best);
            w.players[size_t(best)].bytes[DBPLAYER_SHIRT2] = uint8_t(i + 1);
            t.players.push_back(best);
        }
        squadratings(w, t);
        national.teams.push_back(int32_t(w.teams.size()));
        w.teams.push_back(t);
    }
    rankleague(w, national);
    for (size_t i = 0; i < w.players.size(); i++)
        w.players[i].id = int32_t(i);
    abbreviate(w);
    return w;
}

// ---------------------------------------------------------------------------
// Competitions.

// Tournament groups by league slot: count and size of the first and second groups.
constexpr int tournformats[14][4] = {{5, 4, 0, 0}, {3, 6, 0, 0}, {3, 6, 0, 0}, {5, 4, 0, 0}, {3, 6, 1, 4},
                                     {3, 6, 0, 0}, {5, 4, 0, 0}, {6, 4, 0, 0}, {2, 4, 1, 6}, {3, 6, 0, 0},
                                     {1, 6, 1, 4}, {2, 4, 1, 6}, {0, 0, 0, 0}, {0, 0, 0, 0}};

} // namespace

void TEAMWRITER_check(const WORLD& w)
{
    auto fail = [](const std::string& what) { throw std::runtime_error("team database: " + what); };
    std::set<int32_t> teamids;
    const FONTDESC small = font_gamedesc("begoth11.ffn");
    for (const WORLDTEAM& t : w.teams) {
        if (t.shortname.empty() || characters(t.shortname) > TEAMWRITER_SHORTCHARACTERS ||
            font_textwidth(small, LANGWRITER_latin1(t.shortname)) > TEAMWRITER_SHORTWIDTH)
            fail("the short name \"" + t.shortname + "\" of " + t.longname + " does not fit its field");
        if (!teamids.insert(t.id).second)
            fail("team id " + std::to_string(t.id) + " twice");
        if (t.players.size() < 16 || t.players.size() > 22)
            fail(t.longname + " has " + std::to_string(t.players.size()) + " players");
        if (characters(t.longname) > 29 || characters(t.shortname) > 7 || characters(t.mediumname) > 11)
            fail("names of " + t.longname + " do not fit the custom-team fields");
    }
    for (size_t l = 0; l < w.leagues.size(); l++) {
        const WORLDLEAGUE& league = w.leagues[l];
        int32_t n = int32_t(league.teams.size());
        std::string name = "league " + std::to_string(l) + " (" + league.name[0] + ", " + std::to_string(n) + " teams)";
        if (n < 2)
            fail(name + " is too small");
        for (const std::string& text : league.name)
            if (LANGWRITER_latin1(text).size() >= size_t(TEAMDB_NAMESIZE))
                fail(name + ": a name longer than the game reads");
        if (l > 11)
            continue; // no competition is played on these
        int32_t slot = TEAMDB_leagueslot(int32_t(l));
        const int* f = tournformats[slot];
        if (n < f[0] * f[1] + f[2] * f[3])
            fail(name + ": its tournament needs " + std::to_string(f[0] * f[1] + f[2] * f[3]) + " teams");
        if (n < (l == 4 || l == 9 ? 16 : 8))
            fail(name + ": too few teams for its play-off bracket");
    }
    if (w.leagues.size() != 14 || w.leagues[TEAMDB_NATIONALLEAGUE].id != 45)
        fail("the national sides must be league 4 with id 45");
}

const WORLD& TEAMWRITER_world()
{
    static const WORLD world = makeworld();
    return world;
}

BYTES TEAMWRITER_database(const WORLD& w, int language)
{
    // Names first: one pool, each name once.
    BYTES pool;
    std::map<std::string, uint32_t> placed;
    auto name = [&](const std::string& utf8) {
        std::string text = LANGWRITER_latin1(utf8);
        auto found = placed.find(text);
        if (found != placed.end())
            return found->second;
        uint32_t at = uint32_t(pool.size());
        pool.insert(pool.end(), text.begin(), text.end());
        pool.push_back(0);
        placed[text] = at;
        return at;
    };
    BYTES image(20);
    std::memcpy(image.data(), "PCDB", 4);
    auto put = [&](uint32_t v) {
        size_t at = image.size();
        image.resize(at + 4);
        putle32(image.data() + at, v);
    };
    // League table.
    putle32(image.data() + 4, uint32_t(image.size()));
    put(DBLEAGUE_SIZE);
    put(uint32_t(w.leagues.size()));
    size_t offsets = image.size();
    image.resize(image.size() + 4 * w.leagues.size());
    for (size_t i = 0; i < w.leagues.size(); i++) {
        const WORLDLEAGUE& l = w.leagues[i];
        putle32(image.data() + offsets + 4 * i, uint32_t(image.size()));
        put(uint32_t(l.id));
        put(name(l.name[size_t(language)]));
        put(uint32_t(l.teams.size()));
        for (int32_t t : l.teams)
            put(uint32_t(t));
    }
    // Team table.
    putle32(image.data() + 8, uint32_t(image.size()));
    put(DBTEAM_SIZE);
    put(uint32_t(w.teams.size()));
    offsets = image.size();
    image.resize(image.size() + 4 * w.teams.size());
    for (size_t i = 0; i < w.teams.size(); i++) {
        const WORLDTEAM& t = w.teams[i];
        putle32(image.data() + offsets + 4 * i, uint32_t(image.size()));
        size_t at = image.size();
        image.insert(image.end(), t.bytes, t.bytes + DBTEAM_SIZE);
        putle32(image.data() + at + DBTEAM_ID, uint32_t(t.id));
        putle32(image.data() + at + DBTEAM_LONGNAME, name(t.longname));
        putle32(image.data() + at + DBTEAM_SHORTNAME, name(t.shortname));
        putle32(image.data() + at + DBTEAM_MEDIUMNAME, name(t.mediumname));
        putle32(image.data() + at + DBTEAM_PLAYERCOUNT, uint32_t(t.players.size()));
        for (int32_t p : t.players)
            put(uint32_t(p));
    }
    // Player table.
    putle32(image.data() + 12, uint32_t(image.size()));
    put(DBPLAYER_SIZE);
    put(uint32_t(w.players.size()));
    for (const WORLDPLAYER& p : w.players) {
        size_t at = image.size();
        image.insert(image.end(), p.bytes, p.bytes + DBPLAYER_SIZE);
        putle32(image.data() + at + DBPLAYER_ID, uint32_t(p.id));
        putle32(image.data() + at + DBPLAYER_NAME, name(p.surname));
    }
    putle32(image.data() + 16, uint32_t(image.size()));
    image.insert(image.end(), pool.begin(), pool.end());
    return image;
}

BYTES TEAMWRITER_index(const WORLD& w)
{
    size_t n = w.leagues.size();
    std::vector<std::array<std::vector<int32_t>, 3>> lists(n);
    for (size_t l = 0; l < n; l++) {
        std::vector<int32_t> players;
        std::set<int32_t> seen;
        for (int32_t t : w.leagues[l].teams)
            for (int32_t p : w.teams[size_t(t)].players)
                if (seen.insert(p).second)
                    players.push_back(p);
        auto surname = [&](int32_t a, int32_t b) {
            const WORLDPLAYER &x = w.players[size_t(a)], &y = w.players[size_t(b)];
            return std::tie(x.surname, x.initial) < std::tie(y.surname, y.initial);
        };
        // List 0 by name, list 1 by the first attribute (best first), list 2
        // by position kind; names break ties.
        lists[l][0] = players;
        std::stable_sort(lists[l][0].begin(), lists[l][0].end(), surname);
        lists[l][1] = lists[l][0];
        std::stable_sort(lists[l][1].begin(), lists[l][1].end(), [&](int32_t a, int32_t b) {
            return w.players[size_t(a)].bytes[DBPLAYER_ATTRIBUTES] > w.players[size_t(b)].bytes[DBPLAYER_ATTRIBUTES];
        });
        lists[l][2] = lists[l][0];
        std::stable_sort(lists[l][2].begin(), lists[l][2].end(), [&](int32_t a, int32_t b) {
            return w.players[size_t(a)].bytes[DBPLAYER_POSITION] < w.players[size_t(b)].bytes[DBPLAYER_POSITION];
        });
    }
    BYTES image(8 + 16 * n);
    std::memcpy(image.data(), "PCNX", 4);
    putle32(image.data() + 4, uint32_t(n));
    for (size_t l = 0; l < n; l++) {
        putle32(image.data() + 8 + 12 * n + 4 * l, uint32_t(lists[l][0].size()));
        for (int k = 0; k < 3; k++) {
            putle32(image.data() + 8 + 12 * l + 4 * size_t(k), uint32_t(image.size()));
            for (int32_t p : lists[l][size_t(k)]) {
                size_t at = image.size();
                image.resize(at + 4);
                putle32(image.data() + at, uint32_t(p));
            }
        }
    }
    return image;
}

void writeteamdatabase(const DISCWRITE& write)
{
    const WORLD& world = TEAMWRITER_world();
    TEAMWRITER_check(world);
    BYTES index = PACK_refpack(TEAMWRITER_index(world));
    for (int language = 0; language < 6; language++) {
        int digit = TEAMDB_filedigit(language);
        char path[40];
        std::snprintf(path, sizeof path, "fedata\\PCCD%d.pog", digit);
        write(path, PACK_refpack(TEAMWRITER_database(world, language)));
        std::snprintf(path, sizeof path, "fedata\\PCINDEX%d.pog", digit);
        write(path, index);
    }
}

} // namespace kova
