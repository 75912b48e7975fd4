// Fixed-point vectors, rotation matrices and the two sorts built on the
// integer trigonometry. Results are reproduced exactly on every machine.
//
// Vectors multiply matrices as row vectors: result[j] = sum of v[i] x m[i][j].
#pragma once
#include <cstdint>

namespace kova {

// Plain integers (positions) or 16.16 values (directions), by the caller.
struct VECTOR {
    int32_t x;
    int32_t y;
    int32_t z;
};

struct VECTOR2D {
    int32_t x;
    int32_t y;
};

// 3 x 3, 16.16, row-major: m[row * 3 + column].
struct MATRIX {
    int32_t m[9];
};

struct MATRIX2D {
    int32_t m00;
    int32_t m01;
    int32_t m10;
    int32_t m11;
};

// Lengths through veclength2d: correct while components stay below 65,536.
int32_t veclength3d(const VECTOR* v);
int32_t vectordistance(const VECTOR* a, const VECTOR* b);

VECTOR* vectoradd(const VECTOR* a, const VECTOR* b, VECTOR* result);
VECTOR* vectorsub(const VECTOR* a, const VECTOR* b, VECTOR* result);
// Each component times the 16.16 scalar, halves rounded up.
VECTOR* vectorscale(const VECTOR* v, int32_t s, VECTOR* result);
// The 16.16 unit vector of an integer vector (components below 131,072);
// the zero vector gives (65,536, 0, 0).
VECTOR* vectornormalise(const VECTOR* v, VECTOR* result);
// Dot product of two 16.16 unit vectors, 16.16.
int32_t vectordot(const VECTOR* a, const VECTOR* b);
// Coarse angle 0..512 between two integer vectors.
int32_t vectorangle(const VECTOR* a, const VECTOR* b);

void rotmatrixx(MATRIX* m, int32_t angle);
void rotmatrixy(MATRIX* m, int32_t angle);
void rotmatrixz(MATRIX* m, int32_t angle);
void finerotmatrixx(MATRIX* m, int32_t angle);
void finerotmatrixy(MATRIX* m, int32_t angle);
void finerotmatrixz(MATRIX* m, int32_t angle);
// a x b; each product is shifted on its own before the sum. The result may
// be one of the operands.
void matrixmultiply(const MATRIX* a, const MATRIX* b, MATRIX* result);
// v x m; the 64-bit sum is shifted once. The result may be v.
void vectormatrix(const VECTOR* v, const MATRIX* m, VECTOR* result);

void rotmatrix2d(MATRIX2D* m, int32_t angle);
void transpose2d(const MATRIX2D* source, MATRIX2D* result);
void rotatevector2d(const VECTOR2D* v, const MATRIX2D* m, VECTOR2D* result);

// Descending by key, the values carried along. Shell sort: equal keys end up
// in the order its gap passes leave them, which callers rely on.
void shellsortpairs(int32_t count, int32_t* keys, int32_t* values);
// Descending by the low 16 bits (unsigned), stable; the top 16 bits are
// payload. scratch holds count items; the result is back in items.
void radixsort16(int32_t count, uint32_t* items, uint32_t* scratch);

} // namespace kova
