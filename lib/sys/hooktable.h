// The registry of hook tables: every table through which a lower layer calls
// a higher one registers itself beside its definition, with its slots and
// the values it starts with (its defaults). A program asked to
// (KOVA_HOOKREPORT=file) writes which slots of which tables still hold their
// defaults, once after its start-up and once inside a match, so that a test
// can hold the programs to the list of slots that are meant to stay so.
#pragma once
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

namespace kova {

struct HOOKSLOT {
    const char* name;
    size_t offset;
    size_t size;
};

struct HOOKTABLE {
    const char* name;
    const void* table;
    size_t size;
    std::vector<HOOKSLOT> slots;
    std::vector<unsigned char> defaults; // the table's bytes when it registered
};

// Registers a table (at static initialisation, through KOVA_HOOKTABLE); its
// present bytes are taken as its defaults.
int HOOKS_register(const char* name, const void* table, size_t size, const HOOKSLOT* slots, size_t count);
// The registered tables, by name.
std::vector<const HOOKTABLE*> HOOKS_tables();
// The names of a table's slots that hold their defaults now.
std::vector<std::string> HOOKS_atdefault(const HOOKTABLE& table);
// The report of one moment: a line "phase NAME", then per table (by name)
// "table NAME SLOTS" and a line "default NAME.SLOT" per slot at its default.
std::string HOOKS_describe(const char* phase);
// With KOVA_HOOKREPORT set: adds the moment's report to that file (the
// file written whole each time); each phase once a run.
void HOOKS_report(const char* phase);
// Forgets the phases reported and their text, as at start-up.
void HOOKS_resetreport();

// Whether the listed slots are the type's members in order, each where the
// one before ends (with its alignment), the last ending the type.
template <typename T, size_t N>
constexpr bool HOOKS_covers(const HOOKSLOT (&slots)[N], const size_t (&aligns)[N])
{
    size_t end = 0;
    for (size_t i = 0; i < N; i++) {
        size_t at = (end + aligns[i] - 1) / aligns[i] * aligns[i];
        if (slots[i].offset != at)
            return false;
        end = at + slots[i].size;
    }
    return (end + alignof(T) - 1) / alignof(T) * alignof(T) == sizeof(T);
}

} // namespace kova

// One macro a slot, up to 48 slots.
#define KOVA_HOOKS_E0(m, t, ...)
#define KOVA_HOOKS_E1(m, t, x) m(t, x)
#define KOVA_HOOKS_E2(m, t, x, ...) m(t, x) KOVA_HOOKS_E1(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E3(m, t, x, ...) m(t, x) KOVA_HOOKS_E2(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E4(m, t, x, ...) m(t, x) KOVA_HOOKS_E3(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E5(m, t, x, ...) m(t, x) KOVA_HOOKS_E4(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E6(m, t, x, ...) m(t, x) KOVA_HOOKS_E5(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E7(m, t, x, ...) m(t, x) KOVA_HOOKS_E6(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E8(m, t, x, ...) m(t, x) KOVA_HOOKS_E7(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E9(m, t, x, ...) m(t, x) KOVA_HOOKS_E8(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E10(m, t, x, ...) m(t, x) KOVA_HOOKS_E9(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E11(m, t, x, ...) m(t, x) KOVA_HOOKS_E10(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E12(m, t, x, ...) m(t, x) KOVA_HOOKS_E11(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E13(m, t, x, ...) m(t, x) KOVA_HOOKS_E12(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E14(m, t, x, ...) m(t, x) KOVA_HOOKS_E13(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E15(m, t, x, ...) m(t, x) KOVA_HOOKS_E14(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E16(m, t, x, ...) m(t, x) KOVA_HOOKS_E15(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E17(m, t, x, ...) m(t, x) KOVA_HOOKS_E16(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E18(m, t, x, ...) m(t, x) KOVA_HOOKS_E17(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E19(m, t, x, ...) m(t, x) KOVA_HOOKS_E18(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E20(m, t, x, ...) m(t, x) KOVA_HOOKS_E19(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E21(m, t, x, ...) m(t, x) KOVA_HOOKS_E20(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E22(m, t, x, ...) m(t, x) KOVA_HOOKS_E21(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E23(m, t, x, ...) m(t, x) KOVA_HOOKS_E22(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E24(m, t, x, ...) m(t, x) KOVA_HOOKS_E23(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E25(m, t, x, ...) m(t, x) KOVA_HOOKS_E24(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E26(m, t, x, ...) m(t, x) KOVA_HOOKS_E25(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E27(m, t, x, ...) m(t, x) KOVA_HOOKS_E26(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E28(m, t, x, ...) m(t, x) KOVA_HOOKS_E27(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E29(m, t, x, ...) m(t, x) KOVA_HOOKS_E28(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E30(m, t, x, ...) m(t, x) KOVA_HOOKS_E29(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E31(m, t, x, ...) m(t, x) KOVA_HOOKS_E30(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E32(m, t, x, ...) m(t, x) KOVA_HOOKS_E31(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E33(m, t, x, ...) m(t, x) KOVA_HOOKS_E32(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E34(m, t, x, ...) m(t, x) KOVA_HOOKS_E33(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E35(m, t, x, ...) m(t, x) KOVA_HOOKS_E34(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E36(m, t, x, ...) m(t, x) KOVA_HOOKS_E35(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E37(m, t, x, ...) m(t, x) KOVA_HOOKS_E36(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E38(m, t, x, ...) m(t, x) KOVA_HOOKS_E37(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E39(m, t, x, ...) m(t, x) KOVA_HOOKS_E38(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E40(m, t, x, ...) m(t, x) KOVA_HOOKS_E39(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E41(m, t, x, ...) m(t, x) KOVA_HOOKS_E40(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E42(m, t, x, ...) m(t, x) KOVA_HOOKS_E41(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E43(m, t, x, ...) m(t, x) KOVA_HOOKS_E42(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E44(m, t, x, ...) m(t, x) KOVA_HOOKS_E43(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E45(m, t, x, ...) m(t, x) KOVA_HOOKS_E44(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E46(m, t, x, ...) m(t, x) KOVA_HOOKS_E45(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E47(m, t, x, ...) m(t, x) KOVA_HOOKS_E46(m, t, __VA_ARGS__)
#define KOVA_HOOKS_E48(m, t, x, ...) m(t, x) KOVA_HOOKS_E47(m, t, __VA_ARGS__)
#define KOVA_HOOKS_PICK(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20, \
                        _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, _33, _34, _35, _36, _37, _38,   \
                        _39, _40, _41, _42, _43, _44, _45, _46, _47, _48, name, ...)                                 \
    name
#define KOVA_HOOKS_EACH(m, t, ...)                                                                                   \
    KOVA_HOOKS_PICK(__VA_ARGS__, KOVA_HOOKS_E48, KOVA_HOOKS_E47, KOVA_HOOKS_E46, KOVA_HOOKS_E45, KOVA_HOOKS_E44,    \
                    KOVA_HOOKS_E43, KOVA_HOOKS_E42, KOVA_HOOKS_E41, KOVA_HOOKS_E40, KOVA_HOOKS_E39, KOVA_HOOKS_E38, \
                    KOVA_HOOKS_E37, KOVA_HOOKS_E36, KOVA_HOOKS_E35, KOVA_HOOKS_E34, KOVA_HOOKS_E33, KOVA_HOOKS_E32, \
                    KOVA_HOOKS_E31, KOVA_HOOKS_E30, KOVA_HOOKS_E29, KOVA_HOOKS_E28, KOVA_HOOKS_E27, KOVA_HOOKS_E26, \
                    KOVA_HOOKS_E25, KOVA_HOOKS_E24, KOVA_HOOKS_E23, KOVA_HOOKS_E22, KOVA_HOOKS_E21, KOVA_HOOKS_E20, \
                    KOVA_HOOKS_E19, KOVA_HOOKS_E18, KOVA_HOOKS_E17, KOVA_HOOKS_E16, KOVA_HOOKS_E15, KOVA_HOOKS_E14, \
                    KOVA_HOOKS_E13, KOVA_HOOKS_E12, KOVA_HOOKS_E11, KOVA_HOOKS_E10, KOVA_HOOKS_E9, KOVA_HOOKS_E8,   \
                    KOVA_HOOKS_E7, KOVA_HOOKS_E6, KOVA_HOOKS_E5, KOVA_HOOKS_E4, KOVA_HOOKS_E3, KOVA_HOOKS_E2,       \
                    KOVA_HOOKS_E1, KOVA_HOOKS_E0)(m, t, __VA_ARGS__)
#define KOVA_HOOKS_SLOT(t, x) ::kova::HOOKSLOT{#x, offsetof(t, x), sizeof(t::x)},
#define KOVA_HOOKS_ALIGN(t, x) alignof(decltype(t::x)),

// Registers the table `instance` of type TYPE with its slots, every member
// of TYPE in declaration order (a table that gains a slot fails to compile
// until the slot is named here). Place it after the table's definition, in
// the same file, at namespace scope.
#define KOVA_HOOKTABLE(TYPE, instance, ...)                                                                         \
    namespace {                                                                                                    \
    constexpr ::kova::HOOKSLOT instance##_hookslots[] = {KOVA_HOOKS_EACH(KOVA_HOOKS_SLOT, TYPE, __VA_ARGS__)};      \
    constexpr size_t instance##_hookaligns[] = {KOVA_HOOKS_EACH(KOVA_HOOKS_ALIGN, TYPE, __VA_ARGS__)};              \
    static_assert(::kova::HOOKS_covers<TYPE>(instance##_hookslots, instance##_hookaligns),                          \
                  "the hook table's registration must name each of its slots in order");                             \
    [[maybe_unused]] const int instance##_hookregistered = ::kova::HOOKS_register(                                  \
        #TYPE, &instance, sizeof(TYPE), instance##_hookslots, std::size(instance##_hookslots));                      \
    }
