/*
 * Generates the figures' animation file from formulas instead of recorded data. A table maps each
 * motion name to a family and a variant; the family's function computes joint angles frame by
 * frame, and BUILD turns each pose into fixed-point rotations with its root travel and ball
 * contact. motionnamed then settles whether the motion loops and how long it lies still at the
 * end. MOTIONWRITER_build lays the finished motions out as one block of tables, frames, shared
 * rotations and a list of the words that hold offsets. The standing motion has to come first in
 * that block, and the rest follow in name order.
 */
#include "tools/motionwriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

#include "lib/sys/bytes.h"

namespace kova {

// Each row holds a bone's parent by row number and its offset from that parent; parents stand
// before their children. framefrom addresses bones by row number, so a reordered row would bend
// the wrong joint. With the root at 950 and no rotation, a foot joint ends at 950 - 40 - 20 - 440
// - 430 = 20 units above the ground.
const std::array<MOBONE, MOTIONWRITER_BONES> MOTIONWRITER_skeleton = {{
    {"LowerTorso11", -1, 0, 950, 0},
    {"UpperTorso11", 0, 0, 230, 0},
    {"Neck11", 1, 0, 280, 0},
    {"Head11", 2, 0, 110, 0},
    {"LCollarBone11", 1, 60, 250, 0},
    {"LUpperArm11", 4, 130, 0, 0},
    {"LLowArm11", 5, 0, -290, 0},
    {"RCollarBone11", 1, -60, 250, 0},
    {"RUpperArm11", 7, -130, 0, 0},
    {"RLowArm11", 8, 0, -290, 0},
    {"LPelvis11", 0, 90, -40, 0},
    {"LThigh11", 10, 0, -20, 0},
    {"LLowLeg11", 11, 0, -440, 0},
    {"LFoot11", 12, 0, -430, 0},
    {"RPelvis11", 0, -90, -40, 0},
    {"RThigh11", 14, 0, -20, 0},
    {"RLowLeg11", 15, 0, -440, 0},
    {"RFoot11", 16, 0, -430, 0},
}};

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int STAND = 950; // root height of a standing figure
constexpr int UNIT = 16; // skeleton units to the pitch unit

// Joint angles in degrees. Side 0 is the left (+x), side 1 the right.
// Forward swings of arms and legs, forward lean of the body and of the head
// are positive; knees bend back, elbows forward.
struct POSE {
    double height = STAND;
    double lean = 0, roll = 0;
    double spine = 0, twist = 0;
    double head = 0;
    double arm[2][3] = {}; // forward, outward, elbow
    double leg[2][3] = {}; // forward, outward, knee
    double ankle[2] = {};
};

struct QUAT {
    double x, y, z, w;
};

// The Hamilton product, which depends on the order of its arguments: applied to a vector as q v
// q^-1, the result turns by b first and then by a. framefrom relies on this to swing a limb
// forward before spreading it sideways.
QUAT mul(const QUAT& a, const QUAT& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// k picks the axis: 0 is x, 1 is y, anything else z. A quaternion holds half the angle, hence 360
// and not 180 in the divisor: 90 degrees gives h = 0.785 and both sine and cosine 0.7071.
QUAT axis(int k, double degrees)
{
    double h = degrees * PI / 360.0;
    QUAT q = {0, 0, 0, std::cos(h)};
    (k == 0 ? q.x : k == 1 ? q.y : q.z) = std::sin(h);
    return q;
}

// Fixed point with 16384 for 1.0, so a unit quaternion's parts fit 16 bits with room to spare. The
// 0.7071 of a quarter turn becomes 11585. Rounding also makes nearly equal rotations identical,
// which lets the pool in MOTIONWRITER_build share them.
std::array<int16_t, 4> pack(const QUAT& q)
{
    auto c = [](double v) { return int16_t(std::lround(v * 16384.0)); };
    return {c(q.x), c(q.y), c(q.z), c(q.w)};
}

// Converts the angles of a pose to one rotation per bone. Travel, direction, facing and contact
// are left at their initial values for BUILD to fill in.
MOFRAME framefrom(const POSE& p)
{
    MOFRAME f{};
    QUAT one = {0, 0, 0, 1};
    // Neck, collar bones and pelvis halves get no angle from a pose, so they keep this identity. A
    // rotation left at four zeros would not be a rotation at all.
    for (auto& r : f.rotations)
        r = pack(one);
    f.rotations[0] = pack(mul(axis(2, p.roll), axis(0, p.lean)));
    f.rotations[1] = pack(mul(axis(1, p.twist), axis(0, p.spine)));
    f.rotations[3] = pack(axis(0, p.head));
    for (int s = 0; s < 2; ++s) {
        // Outward is +x for the left side and -x for the right, so the same positive angle has to
        // turn the two sides in opposite senses about z.
        double out = s == 0 ? 1 : -1;
        int arm = s == 0 ? 5 : 8, leg = s == 0 ? 11 : 15;
        // The turn about x that tips an upright body forward swings a hanging limb back. Forward
        // swings and the elbow therefore take a minus sign, while the knee, which bends back,
        // keeps its plus.
        f.rotations[size_t(arm)] = pack(mul(axis(2, out * p.arm[s][1]), axis(0, -p.arm[s][0])));
        f.rotations[size_t(arm + 1)] = pack(axis(0, -p.arm[s][2]));
        f.rotations[size_t(leg)] = pack(mul(axis(2, out * p.leg[s][1]), axis(0, -p.leg[s][0])));
        f.rotations[size_t(leg + 1)] = pack(axis(0, p.leg[s][2]));
        f.rotations[size_t(leg + 2)] = pack(axis(0, p.ankle[s]));
    }
    f.height = int16_t(std::lround(p.height));
    return f;
}

// Eases from 0 to 1 with no slope at either end, and clamps outside that range. The motions depend
// on the clamp: smooth(t * 4) finishes at t = 0.25 and then stays at 1, and smooth((t - 0.7) /
// 0.3) stays 0 until t = 0.7.
double smooth(double t) { return t <= 0 ? 0 : t >= 1 ? 1 : t * t * (3 - 2 * t); }
// 0 -> 1 -> 0 over t in 0..1, peaking at 'at'.
double bump(double t, double at)
{
    if (t <= 0 || t >= 1)
        return 0;
    // Each flank is stretched to its own length, so the peak is exactly 1 wherever 'at' lies. With
    // 'at' = 0.25, t = 0.125 and t = 0.625 both give smooth(0.5) = 0.5.
    return t < at ? smooth(t / at) : smooth((1 - t) / (1 - at));
}
// Does not clamp t: callers pass it through smooth or bump when the result must stay between a and
// b.
double mix(double a, double b, double t) { return a + (b - a) * t; }

// The families of motion.
enum KIND {
    IDLE,
    READY,
    HOLDBALL,
    CYCLE, // walk, jog, run, sprint: variant picks the gait
    BACK,
    SIDE,
    LIMP,
    TURN,
    KICK,
    VOLLEY,
    OVERHEAD,
    HEADER,
    DIVEHEAD,
    SLIDE,
    TACKLE,
    FALL,
    LIE,
    GETUP,
    STUMBLE,
    PUSH,
    CHARGE,
    THROWIN,
    KEEPERDIVE,
    CATCH,
    PUNCH,
    KEEPERTHROW,
    PUNT,
    CHEST,
    CHEER,
    KNEEL,
    BELLYSLIDE,
    SIGNAL,
};

// The right-hand side of the table below. A variant means something only within its family, where
// it may be an index into an array (CYCLE, TURN, CATCH), so it must stay within that array's
// bounds.
struct DEF {
    KIND kind;
    int variant; // the family's own choice (gait, side, power...)
};

// Every motion the animation sets name.
const std::map<std::string, DEF>& definitions()
{
    // Built on first use and kept sorted by name, which is also the order of the motions in the
    // file: a new name shifts the index of the motions sorted after it. Of two rows with the same
    // name the map keeps the first and drops the second without a word. Several names may share
    // one family and variant and then get the same poses.
    static const std::map<std::string, DEF> table = {
        // Stands and idles.
        {"rvsd1a", {IDLE, 0}},
        {"rmsl0b", {IDLE, 1}},
        {"rmsr03", {IDLE, 2}},
        {"rmsl01", {IDLE, 3}},
        {"rmsl03", {IDLE, 4}},
        {"rmsl06", {IDLE, 5}},
        {"rmsl04", {IDLE, 6}},
        {"rmsl02", {IDLE, 7}},
        {"rmsl05", {IDLE, 8}},
        {"imlu01", {IDLE, 9}},
        {"imcr01", {IDLE, 10}},
        {"imcr02", {IDLE, 11}},
        {"nwma09", {READY, 1}},
        {"nwma01", {READY, 2}},
        {"nwma1a", {READY, 3}},
        {"nmwa10", {READY, 1}},
        {"rgre01", {READY, 0}},
        {"gmre01", {READY, 0}},
        {"gmre02", {READY, 4}},
        {"gmmo02", {READY, 0}},
        {"gmmo1a", {READY, 4}},
        {"rmgr01", {READY, 5}},
        {"rmgr1a", {READY, 5}},
        {"rmgr1b", {READY, 6}},
        {"rmgr02", {READY, 5}},
        {"rmgr03", {READY, 5}},
        {"rmgr04", {READY, 5}},
        {"rmgs00", {HOLDBALL, 0}},
        {"gmba01", {HOLDBALL, 1}},
        {"gmpp01", {HOLDBALL, 1}},
        {"gmba02", {HOLDBALL, 2}},
        // Running.
        {"bmwa01", {CYCLE, 0}},
        {"nwma04", {CYCLE, 0}},
        {"bmjg01", {CYCLE, 1}},
        {"bmru1e", {CYCLE, 2}},
        {"runs01", {CYCLE, 3}},
        {"runs02", {CYCLE, 4}},
        {"runs03", {CYCLE, 5}},
        {"runs04", {CYCLE, 6}},
        {"runs05", {CYCLE, 7}},
        {"runs06", {CYCLE, 8}},
        {"bmsp01", {CYCLE, 9}},
        {"cmvr01", {CYCLE, 1}},
        {"cmtr03", {CYCLE, 1}},
        {"bmbp01", {BACK, 0}},
        {"nwma05", {BACK, 0}},
        {"rmsd02", {SIDE, 0}},
        {"rmsd03", {SIDE, 1}},
        {"rgss01", {SIDE, 2}},
        {"rgss02", {SIDE, 3}},
        {"rmsd2a", {SIDE, 0}},
        {"rmsd3a", {SIDE, 1}},
        {"bmlw02", {LIMP, 0}},
        {"rmsr10", {TURN, 0}},
        {"rmsr11", {TURN, 1}},
        {"bmtu02", {TURN, 2}},
        {"bmru11", {TURN, 3}},
        {"bmru12", {TURN, 4}},
        {"bmru10", {TURN, 5}},
        // Kicks.
        {"rvpa01", {KICK, 0}},
        {"rvpa03", {KICK, 1}},
        {"rvki01", {KICK, 2}},
        {"rvki02", {KICK, 3}},
        {"rvki03", {KICK, 4}},
        {"rvki04", {KICK, 5}},
        {"rvki05", {KICK, 6}},
        {"rvki06", {KICK, 7}},
        {"kmki01", {KICK, 2}},
        {"kmki02", {KICK, 3}},
        {"kmki07", {KICK, 4}},
        {"kmki08", {KICK, 5}},
        {"kmpa07", {KICK, 0}},
        {"kmpa08", {KICK, 1}},
        {"kmfk5a", {KICK, 8}},
        {"kmfk6a", {KICK, 9}},
        {"kmkb01", {KICK, 10}},
        {"kmkb02", {KICK, 11}},
        {"bmfk3a", {KICK, 8}},
        {"bmbh01", {KICK, 12}},
        {"bmrk1a", {KICK, 13}},
        {"nwck01", {KICK, 0}},
        {"nwck02", {KICK, 1}},
        {"kmvl4a", {VOLLEY, 0}},
        {"kmvl3a", {VOLLEY, 1}},
        {"kmfk03", {VOLLEY, 2}},
        {"kmfk04", {VOLLEY, 3}},
        {"kmby01", {OVERHEAD, 0}},
        {"kmby02", {OVERHEAD, 1}},
        // Headers and jumps.
        {"bmhe01", {HEADER, 0}},
        {"bmhe03", {HEADER, 1}},
        {"bmhe05", {HEADER, 2}},
        {"bmhe07", {HEADER, 3}},
        {"bmhs1a", {HEADER, 4}},
        {"bmju02", {HEADER, 5}},
        {"bmju3a", {HEADER, 6}},
        {"bmju3b", {HEADER, 7}},
        {"dmdh01", {DIVEHEAD, 0}},
        {"dmdh02", {DIVEHEAD, 1}},
        // Tackles, fouls and falls.
        {"dmst1c", {SLIDE, 0}},
        {"dmst01", {SLIDE, 1}},
        {"rvtt1a", {TACKLE, 0}},
        {"rvtt02", {TACKLE, 1}},
        {"dmfa04", {FALL, 0}},
        {"dmfa03", {FALL, 1}},
        {"dmfb02", {FALL, 2}},
        {"gmfa01", {FALL, 3}},
        {"cmfb01", {FALL, 1}},
        {"rvia01", {LIE, 0}},
        {"gmly01", {LIE, 1}},
        {"rvia02", {GETUP, 0}},
        {"rvia03", {GETUP, 1}},
        {"rvia04", {GETUP, 2}},
        {"rmgu01", {GETUP, 0}},
        {"rvgu01", {GETUP, 1}},
        {"rmgu02", {GETUP, 2}},
        {"rvgu02", {GETUP, 0}},
        {"rmgu03", {GETUP, 1}},
        {"gmtu01", {GETUP, 3}},
        {"gmtu02", {GETUP, 4}},
        {"gmtu03", {GETUP, 3}},
        {"gmtu04", {GETUP, 4}},
        {"gmgu01", {GETUP, 2}},
        {"rggu01", {GETUP, 3}},
        {"rggu02", {GETUP, 4}},
        {"gmpg01", {GETUP, 2}},
        {"rvsm1a", {STUMBLE, 0}},
        {"bmlt1a", {STUMBLE, 1}},
        {"bmlt2a", {STUMBLE, 2}},
        {"rvtp01", {PUSH, 0}},
        {"rvtp02", {PUSH, 1}},
        {"rveb01", {CHARGE, 0}},
        {"rveb02", {CHARGE, 1}},
        // Throw-ins and chest control.
        {"rvti01", {THROWIN, 0}},
        {"bmti1a", {THROWIN, 1}},
        {"rvct1a", {CHEST, 0}},
        {"rvct01", {CHEST, 1}},
        // Goalkeeping.
        {"gmdi01", {KEEPERDIVE, 0}},
        {"gmdi05", {KEEPERDIVE, 1}},
        {"gmdi03", {KEEPERDIVE, 2}},
        {"gmdi07", {KEEPERDIVE, 3}},
        {"gmsc07", {KEEPERDIVE, 4}},
        {"gmsc08", {KEEPERDIVE, 5}},
        {"gmsc11", {KEEPERDIVE, 6}},
        {"rgsw01", {KEEPERDIVE, 8}},
        {"rgsw02", {KEEPERDIVE, 7}},
        {"gmgc01", {CATCH, 0}},
        {"gmgc02", {CATCH, 1}},
        {"gmgc03", {CATCH, 2}},
        {"gmcs01", {CATCH, 0}},
        {"gmcs02", {CATCH, 1}},
        {"rvgh01", {CATCH, 2}},
        {"gmch01", {CATCH, 3}},
        {"gmch02", {CATCH, 4}},
        {"rgrh01", {CATCH, 5}},
        {"rgrh02", {CATCH, 6}},
        {"rgcm01", {CATCH, 1}},
        {"gmpu01", {PUNCH, 0}},
        {"gmpu02", {PUNCH, 1}},
        {"gmpu03", {PUNCH, 2}},
        {"gmth01", {KEEPERTHROW, 0}},
        {"gmth02", {KEEPERTHROW, 1}},
        {"gmth03", {KEEPERTHROW, 2}},
        {"gmki01", {PUNT, 0}},
        {"gmki02", {PUNT, 1}},
        {"gmki03", {PUNT, 2}},
        {"gmlk01", {PUNT, 3}},
        // Celebrations, protests and ceremonies.
        {"cmkn01", {KNEEL, 0}},
        {"cmbs01", {BELLYSLIDE, 0}},
        {"cdvp01", {BELLYSLIDE, 1}},
        {"cmtw01", {CHEER, 0}},
        {"cmvs01", {CHEER, 1}},
        {"cmsk01", {CHEER, 2}},
        {"cmsa02", {CHEER, 3}},
        {"cmkw01", {CHEER, 4}},
        {"cmae01", {CHEER, 5}},
        {"cmjl00", {CHEER, 6}},
        {"jlcm02", {CHEER, 7}},
        {"jlcm3a", {CHEER, 6}},
        {"jlcm4a", {CHEER, 7}},
        {"jlcm05", {CHEER, 8}},
        {"jlcm06", {CHEER, 9}},
        {"cmdf01", {CHEER, 10}},
        {"imjb02", {CHEER, 6}},
        {"imjp01", {CHEER, 7}},
        {"rmfh01", {CHEER, 11}},
        {"cmbc01", {CHEER, 12}},
        {"imfk03", {CHEER, 13}},
        {"imfk04", {CHEER, 14}},
        {"rmar01", {CHEER, 15}},
        {"rmar02", {CHEER, 16}},
        {"rmar04", {CHEER, 17}},
        {"rmbg1a", {CHEER, 18}},
        {"bmfp01", {CHEER, 16}},
        {"omcd1a", {SIGNAL, 0}},
        {"omcd01", {SIGNAL, 1}},
        {"omcd1b", {SIGNAL, 2}},
        {"omca4a", {SIGNAL, 3}},
        {"omca04", {SIGNAL, 4}},
        {"omca4d", {SIGNAL, 5}},
        {"omca4c", {SIGNAL, 6}},
        {"omca4b", {SIGNAL, 7}},
    };
    return table;
}

// A motion under construction: poses with their root travel.
struct BUILD {
    MOSPEC spec;
    // Appends one frame. travel is the distance covered in this frame, not per tick, and must be
    // from 0 to under 256 pitch units, as it is stored in 16 bits with 8 of them for the fraction:
    // 3.0 becomes 768. For direction, 256 is the figure's left, -256 its right and 512 backwards.
    void add(const POSE& p, double travel = 0, int direction = 0, int facing = 0)
    {
        MOFRAME f = framefrom(p);
        f.distance = uint16_t(std::lround(travel * 256.0));
        f.direction = int16_t(direction);
        f.facing = int16_t(facing);
        spec.frames.push_back(f);
    }
    // Contact point on the last frame added, in pitch units.
    void contact(double x, double y, double z)
    {
        // Needs a frame to write to, so add must come first. contact marks the frame as carrying a
        // point, which makes its record in the file six bytes longer.
        MOFRAME& f = spec.frames.back();
        f.contact = true;
        f.contactx = int16_t(std::lround(x));
        f.contacty = int16_t(std::lround(y));
        f.contactz = int16_t(std::lround(z));
    }
    // Unlike add's travel this is per tick. The value is rounded to 1/256 and moved to the upper
    // half of the word: 1.5 becomes 384, then 384 << 16. A motion with two ticks a frame thus
    // passes the speed here and twice the speed to add.
    void setspeed(double unitspertick) { spec.speed = int32_t(std::lround(unitspertick * 256.0)) << 16; }
};

// The upright pose many motions start from. breath is a small angle in degrees that spreads the
// arms and, by half as much, bends the spine; 0 gives the still figure.
POSE standpose(double breath)
{
    POSE p;
    p.arm[0][1] = p.arm[1][1] = 8 + breath;
    p.arm[0][2] = p.arm[1][2] = 10;
    p.spine = 2 + breath * 0.5;
    p.height = STAND - 4;
    return p;
}

// crouch is in skeleton units and drives the whole pose, so one number keeps hips, knees and body
// in step: 120 lowers the root to 830, leans the body 15 degrees, swings the thighs 20 forward and
// bends the knees 40.
POSE readypose(double crouch, double breath)
{
    POSE p;
    p.height = STAND - crouch;
    p.lean = crouch / 8;
    p.spine = 10;
    p.head = -8;
    for (int s = 0; s < 2; ++s) {
        p.leg[s][0] = crouch / 6;
        p.leg[s][1] = 10;
        p.leg[s][2] = crouch / 3;
        p.ankle[s] = -crouch / 8;
        p.arm[s][0] = 25;
        p.arm[s][1] = 25 + breath;
        p.arm[s][2] = 40;
    }
    return p;
}

// The gaits of the running cycle.
struct GAIT {
    int frames;
    double speed; // pitch units a tick
    // hip and arm are the swing to either side in degrees. The knee bends between knee0 and knee0
    // + knee, for the sprint 24 to 120. elbow and lean are held through the stride; crouch and bob
    // are in skeleton units.
    double hip, knee0, knee, arm, elbow, crouch, bob, lean;
};
// CYCLE variants index this table directly. Other families borrow rows: limp takes the walk,
// holdball, back, stumble and charge the jog, turn and cheer the run, so a change to one of these
// rows reaches them as well.
constexpr GAIT GAITS[10] = {
    {16, 1.5, 22, 5, 35, 14, 15, 8, 10, 2}, // walk
    {12, 3.0, 32, 12, 60, 28, 70, 25, 22, 7}, // jog
    {10, 5.0, 42, 18, 80, 38, 85, 35, 30, 11}, // run
    {10, 5.0, 40, 16, 78, 30, 80, 32, 28, 9}, // runs01: upright
    {10, 5.2, 46, 20, 84, 44, 90, 38, 32, 14}, // runs02: driving
    {10, 4.8, 38, 15, 74, 26, 70, 30, 26, 8}, // runs03: loose
    {10, 5.0, 44, 18, 86, 40, 95, 36, 30, 12}, // runs04
    {10, 5.1, 42, 22, 80, 48, 60, 40, 34, 13}, // runs05: arms wide
    {10, 4.9, 40, 16, 76, 34, 88, 33, 27, 10}, // runs06
    {8, 7.5, 52, 24, 96, 55, 90, 45, 38, 17}, // sprint
};

// One whole stride, two steps, for t from 0 to 1. The pose repeats with period 1, so callers may
// go past 1 or run t backwards.
POSE cyclepose(const GAIT& g, double t)
{
    POSE p;
    double ph = 2 * PI * t;
    // The doubled angle lifts the body once for each step: highest at t = 0 and 0.5, lowest at
    // 0.25 and 0.75, when the legs are furthest apart. The jog moves between 947 and 903.
    p.height = STAND - g.crouch + g.bob * std::cos(2 * ph);
    p.lean = g.lean;
    p.spine = g.lean / 2;
    p.twist = -6 * std::sin(ph) * g.arm / 30;
    for (int s = 0; s < 2; ++s) {
        // Half a cycle between the sides puts one leg forward while the other is back.
        double q = ph + s * PI;
        p.leg[s][0] = g.hip * std::sin(q);
        // The cosine is positive while the sine rises, so the extra bend comes only while the leg
        // swings forward; the leg moving back keeps just knee0.
        p.leg[s][2] = g.knee0 + g.knee * std::max(0.0, std::cos(q));
        p.ankle[s] = -10 * std::sin(q);
        // The minus sets each arm against the leg of its own side.
        p.arm[s][0] = -g.arm * std::sin(q);
        p.arm[s][1] = 8;
        p.arm[s][2] = g.elbow;
    }
    return p;
}

// Loops one slow breath. Variants differ in length, body twist and head angle: variant 8 has 16
// frames, a twist of -4 and the head at 2 degrees.
void idle(BUILD& b, int variant)
{
    // 0x10 makes the motion loop; motionnamed takes the bit away again from those that have to
    // end.
    b.spec.flags = 0x10;
    // duration is in hundredths of a tick per frame, as the sum in motionnamed shows: 400 is four
    // ticks, so twelve frames last 48.
    b.spec.duration = 400;
    int frames = 12 + 2 * (variant % 3);
    for (int k = 0; k < frames; ++k) {
        // Looping motions divide by frames, not frames - 1: the last frame stops one step short of
        // the first, and the repeat shows no frame twice.
        double br = 3 * std::sin(2 * PI * k / frames);
        POSE p = standpose(br);
        p.twist = (variant % 4) * 3 - 4;
        p.head = -4 + (variant % 5) * 2;
        if (variant >= 9)
            p.arm[0][1] = p.arm[1][1] = 4; // standing in line
        b.add(p);
    }
}

// The waiting stances: variants 0 to 4 crouch with the arms ready, from 5 on the figure stands in
// a wall.
void ready(BUILD& b, int variant)
{
    b.spec.flags = 0x10;
    b.spec.duration = 300;
    int frames = 12;
    for (int k = 0; k < frames; ++k) {
        double br = 3 * std::sin(2 * PI * k / frames);
        POSE p;
        // In the wall the breath moves the root by 3 units instead of the arms, which have to stay
        // crossed; a negative outward angle brings them in front of the body.
        if (variant >= 5) {
            // In a wall: hands crossed in front, feet together.
            p = standpose(0);
            p.arm[0][0] = p.arm[1][0] = 20;
            p.arm[0][1] = p.arm[1][1] = -15;
            p.arm[0][2] = p.arm[1][2] = 30;
            p.height = STAND - 6 + br;
        } else {
            // Crouch depths by variant: 140 for 0, 90 for 4, and 70, 80, 90 for 1 to 3.
            p = readypose(variant == 0 ? 140 : variant == 4 ? 90 : 60 + 10 * variant, br);
        }
        b.add(p);
    }
}

// Variant 0 stands with the ball, 1 bounces it, 2 jogs with it. Only the jog sets a speed and
// travels.
void holdball(BUILD& b, int variant)
{
    b.spec.flags = 0x10;
    const GAIT& g = GAITS[1];
    int frames = variant == 2 ? g.frames : 12;
    if (variant == 2)
        b.setspeed(g.speed);
    for (int k = 0; k < frames; ++k) {
        double t = double(k) / frames;
        POSE p = variant == 2 ? cyclepose(g, t) : standpose(2 * std::sin(2 * PI * t));
        // Runs after the base pose and overwrites its arm angles, so the arms hold still at the
        // ball while legs and body go on with the stride.
        for (int s = 0; s < 2; ++s) {
            p.arm[s][0] = 50;
            p.arm[s][1] = -10;
            p.arm[s][2] = 70;
        }
        if (variant == 1)
            p.arm[1][0] = 50 + 30 * bump(t, 0.5); // bouncing it
        b.add(p, variant == 2 ? g.speed * 2 : 0);
    }
}

// variant picks the row of GAITS, so it must be 0 to 9.
void cycle(BUILD& b, int variant)
{
    const GAIT& g = GAITS[variant];
    b.spec.flags = 0x10;
    b.setspeed(g.speed);
    // The walk takes a tick a frame over twice the frames (the same stride):
    // a motion blended in from it, as a keeper's save from a slow shuffle,
    // reaches its own frames sooner.
    int ticks = variant == 0 ? 1 : 2;
    // The walk gets 16 * 2 / 1 = 32 frames of one tick with 1.5 units each, 48 units a stride; the
    // jog keeps 12 frames of two ticks with 6 units each, 72 a stride. duration and travel must
    // both follow ticks, or the feet would slip against the ground.
    int frames = g.frames * 2 / ticks;
    b.spec.duration = uint16_t(100 * ticks);
    for (int k = 0; k < frames; ++k)
        b.add(cyclepose(g, double(k) / frames), g.speed * ticks);
}

void back(BUILD& b, int)
{
    // A copy, because speed and lean are changed here and the table is shared.
    GAIT g = GAITS[1];
    g.speed = 2.0;
    g.lean = -3;
    b.spec.flags = 0x10;
    b.setspeed(g.speed);
    for (int k = 0; k < g.frames; ++k) {
        // Runs the stride in reverse, from t = 1 down to one step above 0. Since the pose repeats
        // with period 1, the step from the last frame to the first is as long as the others.
        POSE p = cyclepose(g, 1.0 - double(k) / g.frames);
        // Direction and facing are opposite angles, as in side; half a turn is its own opposite,
        // so both are 512.
        b.add(p, g.speed * 2, 512, 512);
    }
}

// A sidestep that always faces the same way: facing takes back what direction turns. Variants 2
// and 3 do it in the keeper's crouch and a little faster.
void side(BUILD& b, int variant)
{
    // Variants 0 and 2 step to the figure's left (+256), 1 and 3 to its right.
    int dir = variant % 2 == 0 ? 256 : -256;
    bool keeper = variant >= 2;
    b.spec.flags = 0x10;
    double speed = keeper ? 2.5 : 2.0;
    b.setspeed(speed);
    int frames = 10;
    for (int k = 0; k < frames; ++k) {
        double t = double(k) / frames, ph = 2 * PI * t;
        POSE p = keeper ? readypose(110, 0) : standpose(0);
        p.height += 15 * std::cos(2 * ph);
        for (int s = 0; s < 2; ++s) {
            // The legs open in turn, each from 6 to 20 degrees in its own half of the cycle. The
            // knee angle below is added to, not set, so that the keeper's crouch is kept.
            p.leg[s][1] = 6 + 14 * std::max(0.0, std::sin(ph + s * PI));
            p.leg[s][2] += 20 * std::max(0.0, std::cos(ph + s * PI));
        }
        b.add(p, speed * 2, dir, -dir);
    }
}

void limp(BUILD& b, int)
{
    GAIT g = GAITS[0];
    g.speed = 2.0;
    b.spec.flags = 0x10;
    b.setspeed(g.speed);
    for (int k = 0; k < g.frames; ++k) {
        double t = double(k) / g.frames;
        POSE p = cyclepose(g, t);
        // The right leg barely bends and the body drops onto the left.
        p.leg[1][2] = 5;
        p.roll = 6 * std::sin(2 * PI * t);
        // Only the first half of the cycle dips, by up to 20 units at t = 0.25. One of the two
        // steps therefore sinks and the other does not.
        p.height -= 20 * std::max(0.0, std::sin(2 * PI * t));
        b.add(p, g.speed * 2);
    }
}

void turn(BUILD& b, int variant)
{
    // Total turn by variant, a quarter being 256. The first three turn from a stand, the last
    // three while running.
    static constexpr int TURNS[6] = {256, -256, 512, 256, -256, 384};
    int amount = TURNS[variant];
    int frames = variant == 2 ? 12 : 8;
    double speed = variant >= 3 ? 4.0 : 1.5;
    b.setspeed(speed);
    for (int k = 0; k < frames; ++k) {
        // Motions that play once divide by frames - 1, so that the last frame lands exactly on t =
        // 1, here on the full turn.
        double t = double(k) / (frames - 1);
        POSE p = variant >= 3 ? cyclepose(GAITS[2], t) : standpose(0);
        // The direction given to a frame is the whole angle turned so far, not the step since the
        // frame before. Travel is 0.4 of the full pace at both ends and all of it at the middle:
        // for the running turns 3.2, then 8 units a frame.
        double f = amount * smooth(t);
        p.roll = -amount / 40.0 * bump(t, 0.5);
        p.lean += 6 * bump(t, 0.5);
        // The body turns; it keeps moving along where it faces.
        b.add(p, speed * 2 * (0.4 + 0.6 * bump(t, 0.5)), int(f), 0);
    }
}

// A strike with the right foot: plant, backswing, contact, follow-through.
// power 0 a side-foot pass, 1 a driven ball.
void strike(BUILD& b, int frames, int contactframe, double power, double height, double side, double lift)
{
    // The ball point is given on two frames, the one before the kick and the kick itself. kick,
    // volley and punt all come through here.
    b.spec.firstcontact = int16_t(contactframe - 1);
    b.spec.kickframe = int16_t(contactframe);
    b.setspeed(0.5);
    for (int k = 0; k < frames; ++k) {
        // c is computed by the same division as t, so at the contact frame the two are exactly
        // equal: bump(t, c) is then 1 and the third branch below starts at its full value.
        double t = double(k) / (frames - 1), c = double(contactframe) / (frames - 1);
        POSE p = standpose(0);
        // The thigh's angle in three pieces that meet at their ends. At power 0.7 and height 0 it
        // goes back to -58 degrees at 0.55 of the way to contact, forward to 39 at contact, and
        // settles at 5.
        double swing;
        if (t < c * 0.55)
            swing = -mix(0, 30 + 40 * power, smooth(t / (c * 0.55)));
        else if (t < c)
            swing = mix(-(30 + 40 * power), 25 + 20 * power + height, smooth((t - c * 0.55) / (c * 0.45)));
        else
            swing = mix(25 + 20 * power + height, 5, smooth((t - c) / (1 - c)));
        p.leg[1][0] = swing + lift * bump(t, c);
        p.leg[1][1] = side * bump(t, c);
        // The knee folds with the backswing, to about 93 degrees at -58, and is nearly straight
        // once the leg swings forward.
        p.leg[1][2] = swing < 0 ? -swing * 1.6 : 10;
        p.leg[0][2] = 20 * bump(t, c);
        p.height = STAND - 25 * bump(t, c);
        // A higher strike leans the body back: for a volley with height 60 the last term takes 10
        // degrees off.
        p.lean = 8 + 8 * power * bump(t, c) - height / 6;
        p.roll = side * 0.2 * bump(t, c);
        p.arm[0][1] = 15 + 40 * bump(t, c);
        p.arm[1][1] = 15 + 25 * bump(t, c);
        p.arm[0][0] = 20 * bump(t, c);
        p.twist = -15 * power * bump(t, c);
        // The run-up carries him into the ball; after contact he nearly stops.
        double travel = t < c ? 1.5 : 0.4;
        b.add(p, travel);
        if (k == contactframe - 1 || k == contactframe)
            b.contact(-8 - side / 4, 4 + height / 2, 22 + 6 * power);
    }
}

void kick(BUILD& b, int variant)
{
    // Passes (0, 1), shots and clearances (2-7), free kicks (8, 9), back-heels and flicks (10-13).
    double power = variant < 2 ? 0.2 : variant < 8 ? 0.6 + 0.05 * variant : variant < 10 ? 0.9 : 0.3;
    // Odd variants swing the leg 20 degrees out, which also moves the contact point from x = -8 to
    // -13.
    double sidefoot = variant % 2 ? 20 : 0;
    int frames = variant < 2 ? 12 : 14;
    // Passes strike on frame 5 of 12, the others on frame 7 of 14.
    strike(b, frames, variant < 2 ? 5 : 7, power, 0, sidefoot, 0);
}

void volley(BUILD& b, int variant)
{
    b.spec.duration = 200;
    // A height of 60 raises the contact point to 4 + 30 = 34 pitch units and adds 60 degrees to
    // the swing. For variants 2 and 3 the root then sinks by 60 more each frame after the kick,
    // from frame 8 on, ending 360 lower at 590.
    strike(b, 14, 7, 0.8, 60, variant % 2 ? 50 : 30, 10);
    // A flying kick falls over after it (the follow-up gets up).
    if (variant >= 2)
        for (size_t k = 8; k < b.spec.frames.size(); ++k)
            b.spec.frames[k].height = int16_t(b.spec.frames[k].height - 60 * int(k - 7));
}

void overhead(BUILD& b, int variant)
{
    int frames = 18, c = 8;
    b.spec.firstcontact = int16_t(c - 1);
    b.spec.kickframe = int16_t(c);
    for (int k = 0; k < frames; ++k) {
        double t = double(k) / (frames - 1), u = double(c) / (frames - 1);
        POSE p;
        double air = bump(t, u);
        // The way down is a separate mix and not the far side of the bump, which would put him
        // back on his feet. Both pieces meet at 1450 on the contact frame, and he ends at 220.
        p.height = t < u ? STAND + 500 * air : mix(STAND + 500, 220, smooth((t - u) / (1 - u)));
        // Over backwards, and down on his back.
        p.lean = (t < u ? -140 * smooth(t / u) : mix(-140, -90, smooth((t - u) / (1 - u)))) + (variant ? 10 : 0);
        p.leg[1][0] = 100 * air;
        p.leg[0][0] = 40 * air;
        p.leg[0][2] = 60 * air;
        p.arm[0][1] = p.arm[1][1] = 70;
        p.head = 30;
        b.add(p, 0.5);
        if (k == c - 1 || k == c)
            b.contact(-6, 110, 6);
    }
}

void header(BUILD& b, int variant)
{
    // 0-3 jumping headers (3 to the side), 4 a standing header, 5-7 jumps.
    bool standing = variant == 4;
    double jump = standing ? 80 : variant >= 5 ? 560 : 480;
    int frames = standing ? 12 : 16, c = standing ? 5 : 7;
    // Variants 5 and 7 jump without meeting a ball. They leave kickframe alone, and the contact
    // test at the end of the loop depends on its sign.
    if (variant != 5 && variant != 7) {
        b.spec.firstcontact = int16_t(c - 1);
        b.spec.kickframe = int16_t(c);
    }
    // Twist in degrees; an eighth of it is the sideways offset of the contact point in pitch
    // units.
    double turnside = variant == 1 ? 60 : variant == 3 ? -60 : 0;
    for (int k = 0; k < frames; ++k) {
        double t = double(k) / (frames - 1), u = double(c) / (frames - 1);
        POSE p = standpose(0);
        double air = bump(t, u);
        // Two dips, one before take-off and one on landing. The second starts at t = 0.75 and has
        // reached only smooth(0.5) = 0.5 at the end, so the motion closes 45 units below standing
        // height.
        double crouch = 90 * (bump(t, u * 0.35) + bump(t - 0.75, 0.5));
        p.height = STAND + jump * air - crouch;
        for (int s = 0; s < 2; ++s) {
            p.leg[s][0] = 25 * bump(t, u * 0.35);
            p.leg[s][2] = 40 * air + crouch / 2;
            p.arm[s][0] = 60 * air;
            p.arm[s][1] = 30 + 30 * air;
            p.arm[s][2] = 60;
        }
        // The body arches back just before contact and snaps forward at it: the two bumps peak at
        // 0.8 u and at u.
        p.spine = -15 * bump(t, u * 0.8) + 25 * bump(t, u);
        p.head = 20 * bump(t, u);
        p.twist = turnside * air;
        b.add(p, standing ? 0.3 : 1.5);
        // The jump is in skeleton units and the contact in pitch units, hence UNIT: 112 + 480 / 16
        // = 142 for a jumping header, 112 + 5 = 117 for a standing one.
        if (b.spec.kickframe >= 0 && (k == c - 1 || k == c))
            b.contact(turnside / 8, 112 + jump / UNIT, 8);
    }
}

void divehead(BUILD& b, int variant)
{
    int frames = 18, c = 4;
    b.spec.firstcontact = int16_t(c - 1);
    b.spec.kickframe = int16_t(c);
    b.spec.flags = 0x20;
    for (int k = 0; k < frames; ++k) {
        double t = double(k) / (frames - 1);
        POSE p;
        // He is flat by frame 8, where t * 2.2 passes 1, but his travel lasts until t = 1 / 1.4,
        // about frame 13: he lands first and slides on.
        double d = smooth(t * 2.2);
        p.height = mix(STAND, 260, d);
        p.lean = 85 * d;
        p.head = -60 * d;
        for (int s = 0; s < 2; ++s) {
            p.arm[s][0] = 120 * d;
            p.arm[s][1] = 20;
            p.leg[s][0] = -15 * d;
            p.leg[s][2] = 20;
        }
        b.add(p, mix(variant ? 7.0 : 8.0, 0, smooth(t * 1.4)) * 2);
        // The ball point sinks with the body; at frame 4 the dive is about half done, which gives
        // a height near 49.
        if (k == c - 1 || k == c)
            b.contact(0, mix(70, 30, d), 34);
    }
}

void slide(BUILD& b, int variant)
{
    int frames = 20, c = 5;
    // Three frames carry the contact, 3 to 5, so the sliding leg can meet the ball before the kick
    // frame.
    b.spec.firstcontact = int16_t(c - 2);
    b.spec.kickframe = int16_t(c);
    b.spec.flags = 0x20;
    for (int k = 0; k < frames; ++k) {
        double t = double(k) / (frames - 1);
        POSE p;
        double down = smooth(t * 4);
        double up = smooth((t - 0.7) / 0.3);
        // Rises to 1 while he goes down, by t = 0.25, and returns to 0 as he stands up from t =
        // 0.7. The slide runs out at t = 0.83, when he is already on the way up, and the last
        // frame is upright.
        double low = down * (1 - up);
        p.height = mix(STAND, 380, low);
        p.lean = -35 * low;
        p.spine = 20 * low;
        p.leg[1][0] = 85 * low;
        p.leg[1][2] = 5;
        // The other leg folds under him along the ground.
        p.leg[0][0] = 75 * low;
        p.leg[0][2] = 125 * low;
        p.arm[0][1] = p.arm[1][1] = 50 * low;
        p.arm[0][0] = p.arm[1][0] = -30 * low;
        b.add(p, mix(variant ? 8.0 : 9.0, 0, smooth(t * 1.2)) * 2);
        if (k >= c - 2 && k <= c)
            b.contact(-10, 4, 44);
    }
}

void tackle(BUILD& b, int variant)
{
    int frames = 14, c = 6;
    b.spec.firstcontact = int16_t(c - 1);
    b.spec.kickframe = int16_t(c);
    for (int k = 0; k < frames; ++k) {
        double t = double(k) / (frames - 1), u = double(c) / (frames - 1);
        POSE p = standpose(0);
        double lunge = bump(t, u);
        // Variant 0 lunges with the right leg, variant 1 with the left. The other knee bends under
        // the body, and the contact point moves to the side of the leg used.
        int s = variant ? 0 : 1;
        p.leg[s][0] = 55 * lunge;
        p.leg[s][1] = 15 * lunge;
        p.leg[1 - s][2] = 45 * lunge;
        p.height = STAND - 150 * lunge;
        p.lean = 20 * lunge;
        p.arm[0][1] = p.arm[1][1] = 35 * lunge;
        // Travel follows the lunge, so he stands still at both ends and covers 5 units on the
        // contact frame.
        b.add(p, 2.5 * lunge * 2);
        if (k == c - 1 || k == c)
            b.contact(s ? -10 : 10, 4, 36);
    }
}

void fall(BUILD& b, int variant)
{
    // 0 forward, 1 backward, 2 and 3 flat out.
    int frames = 16;
    b.spec.flags = 0x20;
    // Turns the signs of lean, head and legs for the backward fall, which also travels backwards
    // below.
    double dir = variant == 1 ? -1 : 1;
    for (int k = 0; k < frames; ++k) {
        double t = double(k) / (frames - 1);
        POSE p;
        // Done at t = 0.77: the last four frames lie still. A forward fall ends at height 170 and
        // lean 88, the values lying uses, so a motion on the ground or a rise can take over
        // without a jump.
        double d = smooth(t * 1.3);
        p.height = mix(STAND, 170, d);
        p.lean = dir * 88 * d;
        p.head = -dir * 30 * d;
        for (int s = 0; s < 2; ++s) {
            p.arm[s][0] = (dir > 0 ? 150 : 60) * d;
            p.arm[s][1] = 30 * d;
            p.leg[s][0] = -dir * 10 * d;
            p.leg[s][2] = 30 * bump(t, 0.4);
        }
        b.add(p, mix(2.5, 0, d) * 2, variant == 1 ? 512 : 0, variant == 1 ? 512 : 0);
    }
}

// The figure face down, rocking a little with t. The pose repeats with period 1 for lie, and
// lying(0) is where getup starts.
POSE lying(double t)
{
    POSE p;
    p.height = 170;
    p.lean = 88;
    p.head = -25;
    p.roll = 4 * std::sin(2 * PI * t);
    p.arm[0][0] = 150;
    p.arm[1][0] = 165;
    p.arm[0][1] = p.arm[1][1] = 30;
    p.leg[0][2] = 30 + 20 * std::sin(2 * PI * t);
    p.leg[1][2] = 10;
    return p;
}

void lie(BUILD& b, int)
{
    b.spec.flags = 0x10;
    b.spec.duration = 400;
    // Twelfths of the cycle, stopping at 11/12, so that the loop closes without a repeated frame.
    for (int k = 0; k < 12; ++k)
        b.add(lying(k / 12.0));
}

void getup(BUILD& b, int variant)
{
    int frames = 18 + 2 * (variant % 3);
    for (int k = 0; k < frames; ++k) {
        double t = double(k) / (frames - 1);
        // Blends field by field from lying to standing. A field missing from the mixes below stays
        // at its default, so an angle newly used in either pose has to be added here too.
        POSE a = lying(0), z = standpose(0);
        double u = smooth(t);
        POSE p;
        // The straight blend alone would lift him stiffly. This dip and the leg tuck below bring
        // him through a squat: near t = 0.55 the root is at about 616 - 120 = 496, and at t = 0.5
        // the left knee bends 15 + 110 = 125 degrees.
        p.height = mix(a.height, z.height, u) - 120 * bump(t, 0.55);
        p.lean = mix(a.lean, z.lean, u);
        p.head = mix(a.head, z.head, u);
        for (int s = 0; s < 2; ++s) {
            for (int j = 0; j < 3; ++j) {
                p.arm[s][j] = mix(a.arm[s][j], z.arm[s][j], u);
                p.leg[s][j] = mix(a.leg[s][j], z.leg[s][j], u);
            }
            p.leg[s][0] += 70 * bump(t, 0.5);
            p.leg[s][2] += 110 * bump(t, 0.5);
        }
        b.add(p);
    }
}

void stumble(BUILD& b, int variant)
{
    int frames = 12;
    for (int k = 0; k < frames; ++k) {
        double t = double(k) / (frames - 1);
        // One and a half jog strides in the twelve frames. The lean and the outward arm angles of
        // the stride are replaced below, while the height is only lowered.
        POSE p = cyclepose(GAITS[1], t * 1.5);
        double s = bump(t, 0.4);
        p.lean = 30 * s;
        p.height -= 80 * s;
        p.arm[0][1] = p.arm[1][1] = 50 * s;
        p.twist = variant == 2 ? -30 * s : variant == 1 ? 30 * s : 0;
        // The pace falls from 4 units a frame to none, so the motion ends at a stop.
        b.add(p, 2.0 * (1 - t) * 2);
    }
}

void push(BUILD& b, int variant)
{
    int frames = 10;
    for (int k = 0; k < frames; ++k) {
        double t = double(k) / (frames - 1);
        POSE p = standpose(0);
        double s = bump(t, 0.45);
        for (int j = 0; j < 2; ++j) {
            p.arm[j][0] = 80 * s;
            // The elbows straighten as the arms rise, from 60 degrees to 0 at the peak, which
            // makes a shove out of a raise.
            p.arm[j][2] = 60 * (1 - s);
        }
        p.lean = 15 * s;
        p.twist = variant ? 10 * s : -10 * s;
        b.add(p, 1.5 * s * 2);
    }
}

void charge(BUILD& b, int variant)
{
    int frames = 10;
    double dir = variant ? -1 : 1;
    for (int k = 0; k < frames; ++k) {
        double t = double(k) / (frames - 1);
        POSE p = cyclepose(GAITS[1], t);
        double s = bump(t, 0.45);
        // Body tilt and twist go to the same side and peak together at t = 0.45, while the jog
        // below them keeps an even 6 units a frame.
        p.roll = dir * 18 * s;
        p.twist = dir * 20 * s;
        p.arm[variant ? 1 : 0][1] = 5;
        b.add(p, 3.0 * 2);
    }
}

void throwin(BUILD& b, int variant)
{
    int frames = 16, c = 10;
    // The ball is in the hands from the first frame until the throw on frame 10, and each of those
    // frames carries a contact point.
    b.spec.firstcontact = 0;
    b.spec.kickframe = int16_t(c);
    for (int k = 0; k < frames; ++k) {
        double t = double(k) / (frames - 1), u = double(c) / (frames - 1);
        POSE p = standpose(0);
        double back = t < u ? smooth(t / u) : 1 - smooth((t - u) / (1 - u));
        // The arms reach 200 degrees, behind the head, at 0.6 of the way to the release, then come
        // forward to 160 at the release and down to 60 after it. The clamp in smooth keeps the
        // second term at 0 until its turn comes.
        double arm = t < u ? mix(60, 200, smooth(t / (u * 0.6))) - 40 * smooth((t - u * 0.6) / (u * 0.4))
                           : mix(160, 60, smooth((t - u) / (1 - u)));
        for (int s = 0; s < 2; ++s) {
            p.arm[s][0] = arm;
            p.arm[s][2] = 70 * back;
        }
        p.spine = -25 * back + 30 * bump(t, u);
        p.leg[0][0] = variant ? 25 : 0;
        b.add(p, variant ? 0.8 : 0);
        // Over the head but no higher than a kick may leave from (144).
        if (k <= c)
            b.contact(0, 96 + 40 * back, -8 + 20 * smooth(t / u));
    }
}

void keeperdive(BUILD& b, int variant)
{
    // Even variants dive to the left, odd to the right; 4-6 are saves low
    // down, 7 and 8 short reaches.
    bool left = variant % 2 == 0;
    bool low = variant >= 4 && variant <= 6;
    bool shortdive = variant >= 7;
    int frames = 20, c = 6;
    int dir = left ? 256 : -256;
    b.spec.firstcontact = int16_t(c - 2);
    b.spec.kickframe = int16_t(c);
    b.spec.flags = 0x20;
    // With 10 k added below, a full dive meets the ball at 110 to 130 pitch units to the side on
    // frames 4 to 6, a short one at 80 to 100.
    double reach = shortdive ? 40 : 70;
    for (int k = 0; k < frames; ++k) {
        double t = double(k) / (frames - 1), u = double(c) / (frames - 1);
        POSE p = readypose(120, 0);
        // Stretches past the contact: u is frame 6, so the dive is complete only on frame 9.
        double d = smooth(t / (u * 1.5));
        double sideways = left ? 1 : -1;
        p.roll = sideways * (shortdive ? 35 : 80) * d;
        // The root sinks from 830 to its resting height for the kind of dive, and except for the
        // low saves a hop of 260 is added that peaks at contact. A full dive is at about 786 there
        // before it drops to 420.
        p.height = mix(STAND - 120, low ? 240 : shortdive ? 700 : 420, d) + (low ? 0 : 260 * bump(t, u));
        for (int s = 0; s < 2; ++s) {
            p.arm[s][1] = 150 * d;
            p.arm[s][0] = 20;
            p.arm[s][2] = 10;
            p.leg[s][1] = 20 * d;
        }
        double travel = shortdive ? 3.0 : 6.0;
        // Travel starts at 12 units a frame, or 6 for a short dive, and ends at frame 13. Facing
        // is the direction negated, so he keeps looking up the pitch while he moves sideways.
        b.add(p, mix(travel, 0, smooth(t / (u * 2.2))) * 2, dir, -dir);
        if (k >= c - 2 && k <= c)
            b.contact(sideways * (reach + 10 * k), low ? 20 : 70, 6);
    }
}

void catchball(BUILD& b, int variant)
{
    // 0 low, 1 chest, 2 high, 3-4 chest to the side, 5-6 reaching high.
    static constexpr double HEIGHTS[7] = {30, 70, 140, 70, 70, 170, 170};
    // The ball stays in his hands from the catch to the end: every frame
    // after the first contact reports the hands, so a ball he has caught
    // goes where they go instead of rolling on over his line.
    int frames = 14, c = 6;
    b.spec.firstcontact = int16_t(c - 1);
    // The last frame, not the catch, is the kick frame: the ball counts as held until the motion
    // ends.
    b.spec.kickframe = int16_t(frames - 1);
    double h = HEIGHTS[variant];
    double side = variant == 3 || variant == 5 ? 25 : variant == 4 || variant == 6 ? -25 : 0;
    for (int k = 0; k < frames; ++k) {
        double t = double(k) / (frames - 1), u = double(c) / (frames - 1);
        POSE p = readypose(variant == 0 ? 200 : 60, 0);
        double r = bump(t, u);
        // r alone would fall again after the catch and drop the arms; from then on hold stays at
        // 1.
        double hold = t > u ? 1 : r;
        for (int s = 0; s < 2; ++s) {
            p.arm[s][0] = mix(25, h > 100 ? 160 : h > 50 ? 70 : 30, hold);
            p.arm[s][1] = 10;
            p.arm[s][2] = mix(40, 80, t > u ? smooth((t - u) / (1 - u)) : 0);
        }
        // Only the two highest catches, at 170, leave the ground; the one at 140 is taken with
        // raised arms alone.
        p.height += h > 140 ? 380 * r : 0;
        p.twist = side * r;
        b.add(p);
        if (k >= c - 1) {
            // Drawn in to the chest after the catch.
            double in = k > c ? smooth(double(k - c) / (frames - 1 - c)) : 0;
            // in is 0 on the catch frame and 1 on the last, so the ball moves from the place of
            // the catch to 70 high, 12 in front and centred.
            b.contact(mix(side / 2, 0, in), mix(h, 70, in), mix(16, 12, in));
        }
    }
}

void punch(BUILD& b, int variant)
{
    // 0 straight up over the bar; 1 and 2 a leap to his left and to his
    // right, as far as a full dive reaches, for a high ball wide of him.
    const double sideways = variant == 1 ? 1 : variant == 2 ? -1 : 0;
    const bool leap = sideways != 0;
    const int dir = int(256 * sideways);
    // A leap reports the ball from frame 4, a punch straight up from frame 5; both play it on
    // frame 6. The leap also runs four frames longer.
    const int frames = leap ? 18 : 14, c = 6, first = leap ? c - 2 : c - 1;
    b.spec.firstcontact = int16_t(first);
    b.spec.kickframe = int16_t(c);
    for (int k = 0; k < frames; ++k) {
        double t = double(k) / (frames - 1), u = double(c) / (frames - 1);
        POSE p = readypose(60, 0);
        double r = bump(t, u);
        p.height += 420 * r;
        p.arm[1][0] = 170 * r;
        p.arm[1][2] = 60 * (1 - r);
        p.arm[0][0] = 160 * r;
        if (leap) {
            // The tilt is complete on frame 9, three frames after contact, as in keeperdive, but
            // at 45 degrees instead of 80.
            p.roll = sideways * 45 * smooth(t / (u * 1.5));
            b.add(p, mix(6.0, 0, smooth(t / (u * 2.2))) * 2, dir, -dir);
        } else {
            b.add(p, 1.0 * 2 * r);
        }
        if (k >= first && k <= c)
            b.contact(leap ? sideways * (70 + 10 * k) : 0, leap ? 150 : 180, leap ? 8 : 20);
    }
}

void keeperthrow(BUILD& b, int variant)
{
    // 0 overarm, 1 underarm roll, 2 sidearm.
    int frames = 16, c = 9;
    b.spec.firstcontact = 0;
    b.spec.kickframe = int16_t(c);
    for (int k = 0; k < frames; ++k) {
        double t = double(k) / (frames - 1), u = double(c) / (frames - 1);
        POSE p = standpose(0);
        // Runs to 1 at the release and stays there, so the throwing arm remains where it let go.
        double w = t < u ? smooth(t / u) : 1;
        // The underarm roll swings from -60 to 50 degrees; the other two from -40 to 170. The roll
        // also drops the body by 200 units at the release so that the ball can leave at a height
        // of 20.
        double arm = variant == 1 ? mix(-60, 50, w) : mix(-40, 170, w);
        p.arm[1][0] = arm;
        p.arm[1][1] = variant == 2 ? 70 : 10;
        p.arm[0][0] = 40 * (1 - w);
        p.leg[0][0] = 30 * bump(t, u);
        p.lean = variant == 1 ? 30 * bump(t, u) : 10 * bump(t, u);
        p.height = STAND - (variant == 1 ? 200 : 40) * bump(t, u);
        b.add(p, 1.0 * bump(t, u) * 2);
        if (k <= c)
            b.contact(-20, variant == 1 ? 20 : variant == 2 ? 90 : mix(80, 140, w), mix(-14, 16, w));
    }
}

void punt(BUILD& b, int variant)
{
    // strike gives the contact points of frames 7 and 8 and the loop below those of frames 0 to 6,
    // so the ball has a place on each frame up to the kick. It falls from 60 to 30 in the hands.
    strike(b, 16, 8, 0.9, variant == 3 ? 0 : 25, 0, 25);
    // The ball is in the hands until it drops onto the foot.
    for (int k = 0; k < 7; ++k) {
        MOFRAME& f = b.spec.frames[size_t(k)];
        f.contact = true;
        f.contactx = -6;
        f.contacty = int16_t(60 - 5 * k);
        f.contactz = 18;
    }
    // Must come after strike, which sets the first contact to 7; left so, the frames with the ball
    // in the hands would lie before it.
    b.spec.firstcontact = 0;
}

void chest(BUILD& b, int)
{
    int frames = 12, c = 4;
    b.spec.firstcontact = int16_t(c - 1);
    b.spec.kickframe = int16_t(c);
    for (int k = 0; k < frames; ++k) {
        double t = double(k) / (frames - 1), u = double(c) / (frames - 1);
        POSE p = standpose(0);
        double r = bump(t, u);
        // Spine and body bend back to their furthest on the contact frame, opening the chest under
        // the ball; the arms go out and back with them.
        p.spine = -25 * r;
        p.lean = -8 * r;
        p.arm[0][1] = p.arm[1][1] = 45 * r;
        p.arm[0][0] = p.arm[1][0] = -20 * r;
        b.add(p, 0.6 * 2);
        if (k == c - 1 || k == c)
            b.contact(0, 80, 10);
    }
}

void cheer(BUILD& b, int variant)
{
    int frames = 20 + 4 * (variant % 3);
    // Three groups of variants: 6 to 9 hop, 0, 5, 10 and 12 run, 15 and up protest. They do not
    // overlap; the others stand and raise their arms.
    bool jumps = variant >= 6 && variant <= 9;
    bool running = variant == 0 || variant == 5 || variant == 10 || variant == 12;
    bool protest = variant >= 15;
    double speed = running ? 4.0 : 0;
    if (running)
        b.setspeed(speed);
    for (int k = 0; k < frames; ++k) {
        double t = double(k) / (frames - 1);
        POSE p = running ? cyclepose(GAITS[2], t * 2) : standpose(0);
        // Rises to 1 at t = 0.3. The second term holds it there until 0.8, and after that only the
        // tail of the bump is left, about 0.2 falling to 0.
        double up = bump(t, 0.3) + (t > 0.3 && t < 0.8 ? 1 - bump(t, 0.3) : 0);
        if (protest) {
            // Arms out, palms up, at the referee.
            p.arm[0][0] = p.arm[1][0] = 50 * up;
            p.arm[0][1] = p.arm[1][1] = 40 * up;
            p.arm[0][2] = p.arm[1][2] = 30;
            p.head = -10 * up;
            // Variants 15 to 18 twist by -10, 0, 10 and 20 degrees, toward different sides.
            p.twist = (variant - 16) * 10 * up;
        } else if (variant == 5) {
            // The aeroplane.
            p.arm[0][1] = p.arm[1][1] = 90;
            p.roll = 20 * std::sin(2 * PI * t);
        } else {
            bool onearm = variant == 3 || variant == 11 || variant == 13;
            // Replaces the arm swing of the run or the stand. With one arm raised, the left keeps
            // the angles of the base pose.
            p.arm[1][0] = 170 * up;
            p.arm[1][2] = 20;
            if (!onearm) {
                p.arm[0][0] = 170 * up;
                p.arm[0][2] = 20;
            }
            if (variant == 4 || variant == 14)
                p.arm[1][1] = 30 + 20 * std::sin(6 * PI * t); // a wave
        }
        if (jumps) {
            // The negative half waves are cut off, which leaves two hops with a pause after each:
            // peaks of 400 units at t = 0.125 and 0.625.
            double hop = std::max(0.0, std::sin(4 * PI * t));
            p.height += 400 * hop;
            p.leg[0][2] = p.leg[1][2] = 40 * hop;
        }
        b.add(p, speed * 2);
    }
}

void kneel(BUILD& b, int)
{
    int frames = 24;
    for (int k = 0; k < frames; ++k) {
        double t = double(k) / (frames - 1);
        POSE p = standpose(0);
        // He is down at t = 1/3 and raises arms and head only from t = 0.4 to 0.7.
        double d = smooth(t * 3);
        p.height = mix(STAND, 520, d);
        p.leg[0][0] = 90 * d;
        p.leg[0][2] = 90 * d;
        // The right knee carries him: from 520, 60 down to the hip and a thigh of 440 tilted by 10
        // degrees leave that knee about 27 units above the ground. The left foot stands in front.
        p.leg[1][0] = -10 * d;
        p.leg[1][2] = 100 * d;
        p.arm[0][0] = p.arm[1][0] = 160 * smooth((t - 0.4) / 0.3);
        p.head = -25 * smooth((t - 0.4) / 0.3);
        b.add(p);
    }
}

void bellyslide(BUILD& b, int variant)
{
    int frames = 22;
    b.spec.flags = 0x20;
    for (int k = 0; k < frames; ++k) {
        double t = double(k) / (frames - 1);
        POSE p;
        // Down by t = 0.4, while the travel runs out only on the last frame. Variant 0 slides on
        // the belly at a height of 200, variant 1 on bent knees at 520 with the arms up.
        double d = smooth(t * 2.5);
        p.height = mix(STAND, variant ? 520 : 200, d);
        p.lean = variant ? -20 * d : 80 * d;
        p.leg[0][2] = p.leg[1][2] = (variant ? 100 : 20) * d;
        p.arm[0][0] = p.arm[1][0] = (variant ? 170 : 100) * d;
        p.arm[0][1] = p.arm[1][1] = 40 * d;
        b.add(p, mix(6.0, 0, smooth(t)) * 2);
    }
}

void signal(BUILD& b, int variant)
{
    // The official: raising a card (0-2), the arm signals (3-7).
    int frames = variant == 1 || variant == 4 ? 12 : 16;
    // Variants 1 and 4 are the held signals and loop; 0 and 3 raise the arm to them, 2 and 5 lower
    // it again. Held and raised arms have the same angle, so the three follow on from one another.
    if (variant == 1 || variant == 4)
        b.spec.flags = 0x10;
    for (int k = 0; k < frames; ++k) {
        double t = double(k) / (frames - 1);
        POSE p = standpose(0);
        double up = variant == 0 || variant == 3 ? smooth(t) : variant == 2 || variant == 5 ? 1 - smooth(t) : 1;
        if (variant <= 2) {
            p.arm[1][0] = 165 * up;
            p.arm[1][2] = 10;
            p.head = -10 * up;
        } else {
            p.arm[1][0] = 90 * up;
            p.arm[1][1] = (variant == 6 ? 60 : variant == 7 ? -30 : 20) * up;
            p.arm[1][2] = 0;
        }
        // A shake of 4 degrees, three frames on and three off, twice in the loop, keeps the held
        // arm from freezing.
        if ((variant == 1 || variant == 4) && k % 6 < 3)
            p.arm[1][0] += 4;
        b.add(p);
    }
}

// There is no default case: a family added to KIND but not here would return a motion without
// frames, which MOTIONWRITER_build refuses with an exception.
MOSPEC makemotion(const std::string& name, const DEF& d)
{
    BUILD b;
    b.spec.name = name;
    switch (d.kind) {
    case IDLE:
        idle(b, d.variant);
        break;
    case READY:
        ready(b, d.variant);
        break;
    case HOLDBALL:
        holdball(b, d.variant);
        break;
    case CYCLE:
        cycle(b, d.variant);
        break;
    case BACK:
        back(b, d.variant);
        break;
    case SIDE:
        side(b, d.variant);
        break;
    case LIMP:
        limp(b, d.variant);
        break;
    case TURN:
        turn(b, d.variant);
        break;
    case KICK:
        kick(b, d.variant);
        break;
    case VOLLEY:
        volley(b, d.variant);
        break;
    case OVERHEAD:
        overhead(b, d.variant);
        break;
    case HEADER:
        header(b, d.variant);
        break;
    case DIVEHEAD:
        divehead(b, d.variant);
        break;
    case SLIDE:
        slide(b, d.variant);
        break;
    case TACKLE:
        tackle(b, d.variant);
        break;
    case FALL:
        fall(b, d.variant);
        break;
    case LIE:
        lie(b, d.variant);
        break;
    case GETUP:
        getup(b, d.variant);
        break;
    case STUMBLE:
        stumble(b, d.variant);
        break;
    case PUSH:
        push(b, d.variant);
        break;
    case CHARGE:
        charge(b, d.variant);
        break;
    case THROWIN:
        throwin(b, d.variant);
        break;
    case KEEPERDIVE:
        keeperdive(b, d.variant);
        break;
    case CATCH:
        catchball(b, d.variant);
        break;
    case PUNCH:
        punch(b, d.variant);
        break;
    case KEEPERTHROW:
        keeperthrow(b, d.variant);
        break;
    case PUNT:
        punt(b, d.variant);
        break;
    case CHEST:
        chest(b, d.variant);
        break;
    case CHEER:
        cheer(b, d.variant);
        break;
    case KNEEL:
        kneel(b, d.variant);
        break;
    case BELLYSLIDE:
        bellyslide(b, d.variant);
        break;
    case SIGNAL:
        signal(b, d.variant);
        break;
    }
    return b.spec;
}

// Motions whose sets cue a sound (the landing) after a wait, in ticks: they
// lie on the ground long enough for the cue to come before the follow-up.
const std::map<std::string, int>& landings()
{
    // The waits are minimums: motionnamed adds frames only to motions that are too short for them.
    static const std::map<std::string, int> table = {
        {"dmdh02", 40}, {"kmby01", 40}, {"gmsc08", 40}, {"gmdi03", 40}, {"gmdi07", 40}, {"gmpu03", 40},
        {"kmfk03", 48}, {"kmfk04", 48}, {"gmpu02", 48}, {"dmfa04", 24}, {"dmfb02", 32}, {"gmdi01", 28},
        {"gmdi05", 28}, {"dmdh01", 28}, {"gmsc07", 44}, {"kmby02", 56},
    };
    return table;
}

// Motions whose animation set hands over to another set when they end: they
// play once (looping, they would never end and their figure never move on).
bool playsonce(const std::string& name)
{
    static const std::set<std::string> once = {"rmsd2a", "rmsd3a", "rmgr1b", "nwma01", "nwma1a", "gmre01", "gmre02",
                                               "imcr01", "imcr02", "cmvr01", "gmly01", "imlu01", "gmba01", "gmpp01",
                                               "rmgr02", "rmgr03", "rmgr04", "gmmo1a", "nmwa10"};
    return once.count(name) != 0;
}

MOSPEC motionnamed(const std::string& name, const DEF& def)
{
    MOSPEC m = makemotion(name, def);
    // Clears the loop bit alone and leaves the others, such as 0x20, as the family set them.
    if (playsonce(name))
        m.flags &= uint8_t(~0x10);
    auto l = landings().find(name);
    if (l != landings().end()) {
        // Held still at the end: the follow-up may begin eight frames early.
        MOFRAME last = m.frames.back();
        // The repeated frame must neither move the figure on nor offer a ball contact.
        last.distance = 0;
        last.contact = false;
        // Eight frames are left out of the count and four ticks are added to the wait. For kmfk03,
        // 14 frames of two ticks and a wait of 48, it goes on until (n - 8) * 2 reaches 52, so 20
        // frames are added to make 34. A duration of 0 would never get there.
        while ((int(m.frames.size()) - 8) * m.duration / 100 < l->second + 4)
            m.frames.push_back(last);
    }
    return m;
}

} // namespace

std::vector<MOSPEC> MOTIONWRITER_motions()
{
    std::vector<MOSPEC> list;
    // The standing motion first: a set whose motion is missing plays motion 0.
    list.push_back(motionnamed("rvsd1a", definitions().at("rvsd1a")));
    // The standing motion is skipped here, as it is already at index 0.
    for (const auto& [name, def] : definitions())
        if (name != "rvsd1a")
            list.push_back(motionnamed(name, def));
    return list;
}

// Frames and the pool are collected first, because their sizes decide where the pool and the
// offset list begin; the block is then allocated once and filled in. Offsets count from its start.
// With 18 bones the motion table lies at 64 + 576 = 640.
BYTES MOTIONWRITER_build(const std::vector<MOSPEC>& motions)
{
    constexpr uint32_t HEADER = 64;
    const uint32_t bonetable = HEADER;
    const uint32_t table = bonetable + 32 * MOTIONWRITER_BONES;
    uint32_t framesat = table + 32 * uint32_t(motions.size());
    // The rotation pool: every distinct quaternion of the pooled motions once.
    std::map<std::array<int16_t, 4>, uint16_t> poolindex;
    std::vector<std::array<int16_t, 4>> pool;
    BYTES frames;
    std::vector<uint32_t> firstframe;
    for (const MOSPEC& m : motions) {
        // The name has eight bytes in its record, directly before the frame offset, and no
        // terminator when it fills them.
        if (m.name.size() > 8)
            throw std::runtime_error("motion name longer than 8: " + m.name);
        // The frame count is stored in one byte, hence 255, and a motion has to have at least one
        // frame.
        if (m.frames.empty() || m.frames.size() > 255 || m.bones < 1 || m.bones > MOTIONWRITER_BONES)
            throw std::runtime_error("motion " + m.name + ": bad frame or bone count");
        firstframe.push_back(framesat + uint32_t(frames.size()));
        for (const MOFRAME& f : m.frames) {
            size_t at = frames.size();
            size_t rot = size_t(m.bones) * (m.pooled ? 2 : 8);
            // Frames differ in length, so each stores its own size. With 18 bones a pooled frame
            // takes 10 + 36 = 46 bytes, or 52 with a contact; an unpooled one takes up to 160,
            // which still fits the single byte.
            size_t size = 10 + rot + (f.contact ? 6 : 0);
            frames.resize(at + size);
            // Taken after the resize, which may move the buffer.
            uint8_t* p = frames.data() + at;
            p[0] = uint8_t((m.pooled ? 1 : 0) | (f.contact ? 2 : 0));
            p[1] = uint8_t(size);
            putle16(p + 2, uint16_t(f.facing));
            putle16(p + 4, uint16_t(f.direction));
            putle16(p + 6, f.distance);
            putle16(p + 8, uint16_t(f.height));
            for (int b = 0; b < m.bones; ++b) {
                const auto& q = f.rotations[size_t(b)];
                if (m.pooled) {
                    // emplace leaves an existing entry alone and returns it, so a rotation seen
                    // before keeps its index. A new one gets the pool's present size, the place
                    // push_back fills next.
                    auto [it, added] = poolindex.emplace(q, uint16_t(pool.size()));
                    if (added) {
                        if (pool.size() >= 65535)
                            throw std::runtime_error("rotation pool full");
                        pool.push_back(q);
                    }
                    putle16(p + 10 + 2 * b, it->second);
                } else {
                    for (int k = 0; k < 4; ++k)
                        putle16(p + 10 + 8 * b + 2 * k, uint16_t(q[size_t(k)]));
                }
            }
            if (f.contact) {
                putle16(p + 10 + rot, uint16_t(f.contactx));
                putle16(p + 12 + rot, uint16_t(f.contacty));
                putle16(p + 14 + rot, uint16_t(f.contactz));
            }
        }
    }
    // Frame sizes are even but need not be multiples of four; the padding keeps the pool and the
    // offset list on 4-byte boundaries.
    while (frames.size() % 4)
        frames.push_back(0);
    const uint32_t poolat = framesat + uint32_t(frames.size());
    const uint32_t relocat = poolat + 8 * uint32_t(pool.size());
    // The list has three header words, one word for each motion and a closing zero.
    BYTES out(relocat + 4 * (3 + motions.size() + 1), 0);
    uint8_t* h = out.data();
    putle32(h + 0, relocat);
    std::memcpy(h + 4, "KOVAMOTN", 8); // not read by the engine
    putle32(h + 12, MOTIONWRITER_BONES);
    putle32(h + 16, bonetable);
    putle32(h + 20, uint32_t(motions.size()));
    putle32(h + 24, table);
    putle32(h + 28, framesat);
    putle32(h + 32, poolat);
    for (int b = 0; b < MOTIONWRITER_BONES; ++b) {
        uint8_t* r = h + bonetable + 32 * b;
        const MOBONE& bone = MOTIONWRITER_skeleton[size_t(b)];
        // Names shorter than 16 bytes end in the zeros of the buffer; the root's parent of -1 is
        // stored as 0xFFFFFFFF.
        std::memcpy(r, bone.name, std::min<size_t>(16, std::strlen(bone.name)));
        putle32(r + 28, uint32_t(bone.parent));
        putle32(r + 16, uint32_t(bone.x));
        putle32(r + 20, uint32_t(bone.y));
        putle32(r + 24, uint32_t(bone.z));
    }
    for (size_t i = 0; i < motions.size(); ++i) {
        const MOSPEC& m = motions[i];
        uint8_t* r = h + table + 32 * i;
        std::memcpy(r, m.name.data(), m.name.size());
        // Eight bytes into the record; the offset list below names this very place, so the two
        // have to change together.
        putle32(r + 8, firstframe[i]);
        r[12] = m.bones;
        r[13] = uint8_t(m.frames.size());
        r[14] = m.flags;
        putle16(r + 16, m.duration);
        // The motion's own index, equal to its place in the list that was passed in.
        putle16(r + 18, uint16_t(i));
        putle16(r + 20, uint16_t(m.firstcontact));
        putle16(r + 22, uint16_t(m.kickframe));
        putle16(r + 24, uint16_t(m.firstfacing));
        putle32(r + 28, uint32_t(m.speed));
    }
    std::memcpy(h + framesat, frames.data(), frames.size());
    for (size_t i = 0; i < pool.size(); ++i)
        for (int k = 0; k < 4; ++k)
            putle16(h + poolat + 8 * i + 2 * k, uint16_t(pool[i][size_t(k)]));
    // The words that hold offsets.
    uint32_t at = relocat;
    // Each entry is the position of a word that holds an offset, not the offset itself: 16, 24 and
    // 32 are the header's bone table, motion table and pool.
    for (uint32_t w : {16u, 24u, 32u}) {
        putle32(h + at, w);
        at += 4;
    }
    for (size_t i = 0; i < motions.size(); ++i, at += 4)
        putle32(h + at, table + 32 * uint32_t(i) + 8);
    // Zero can close the list because no entry is 0: the smallest is 16.
    putle32(h + at, 0);
    return out;
}

BYTES MOTIONWRITER_file() { return MOTIONWRITER_build(MOTIONWRITER_motions()); }

void writemotions(const DISCWRITE& write) { write("anim.mo", MOTIONWRITER_file()); }

} // namespace kova
