// Scaled shapes: a shape stretched or shrunk (and mirrored with a negative
// size) with nearest-pixel sampling in 16.16 fixed point, drawn row by row
// through row writers that read a table of source positions.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"

constexpr int SCALESTEPS = 1552;

extern uint8_t* scalesource;
extern int32_t* scalesteps;
extern int32_t scalesteptable[SCALESTEPS];
extern uint8_t** scaletranslation;

using ROWWRITER = void (*)(int32_t destoffset, int32_t sourceoffset, int32_t count);

void setscalesource(uint8_t* source, int32_t* steps);
void setscaletranslation(uint8_t** table);
void buildscalesteps(int32_t* table, int32_t u, int32_t v, int32_t du, int32_t dv, int32_t pitch, int32_t count);

void scalerowmovf(int32_t destoffset, int32_t sourceoffset, int32_t count);
void scalerowtmaskf(int32_t destoffset, int32_t sourceoffset, int32_t count);
void scalerowtmaskxf(int32_t destoffset, int32_t sourceoffset, int32_t count);
void scalerowmovxf(int32_t destoffset, int32_t sourceoffset, int32_t count);
void scalerowsmaskf(int32_t destoffset, int32_t sourceoffset, int32_t count);
void scalerowsmaskxf(int32_t destoffset, int32_t sourceoffset, int32_t count);
void scalerowlut(int32_t destoffset, int32_t sourceoffset, int32_t count);
void scalerowdouble(int32_t destoffset, int32_t sourceoffset, int32_t count);
void scalerowcopy(int32_t destoffset, int32_t sourceoffset, int32_t count);

#define KOVA_SCALEMODULE(p)                                                                                         \
    void p##bank(int32_t destoffset, int32_t sourceoffset, int32_t count);                                         \
    void p(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);                                     \
    void p##c(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);                                  \
    void p##pos(int32_t width, int32_t height, SHAPE* shape);                                                      \
    void p##factor(int32_t factor, SHAPE* shape, int32_t x, int32_t y);                                            \
    void p##factorc(int32_t factor, SHAPE* shape, int32_t x, int32_t y);                                           \
    void p##2(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);                                  \
    void p##c2(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y);                                 \
    void p##pos2(int32_t width, int32_t height, SHAPE* shape);                                                     \
    void p##factor2(int32_t factor, SHAPE* shape, int32_t x, int32_t y);                                           \
    void p##factorc2(int32_t factor, SHAPE* shape, int32_t x, int32_t y);
KOVA_SCALEMODULE(scalemovf)
KOVA_SCALEMODULE(scaletmaskxf)
KOVA_SCALEMODULE(scalesmaskxf)
KOVA_SCALEMODULE(scaletmaskf)
KOVA_SCALEMODULE(scalesmaskf)
KOVA_SCALEMODULE(scalemovxf)
#undef KOVA_SCALEMODULE
