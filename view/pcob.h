// Compiled 3-D objects: a raw model (".pc") compiled into one memory block
// "PCOB" that holds the header, materials, joints or the single mesh,
// polygons and vertices, linked by addresses inside the block. Also the
// growable block the compiler builds in, copies and clones of objects, the
// material look-up and the detail switch over registered material lists.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"

namespace kova {

struct PCMATERIAL {
    int32_t kind; // 0 flat, 1 textured, 2 transparent colour, 3/4 through a colour table, 5 see-through
    int32_t mapping;
    int32_t colour;
    SHAPE* texture;
    uint8_t* colourtable;
    int32_t spare;
    char name[5];
    int32_t savedmapping;
    int32_t savedkind;
};

struct PCPOLY {
    int32_t type; // 1 textured
    PCMATERIAL* material;
    int32_t count; // 3 or 4
    int32_t index[4];
    int32_t u[4];
    int32_t v[4];
};

struct PCMESH {
    char name[20];
    int32_t nodeindex;
    void* limbtable;
    int32_t vertexcount;
    int32_t* vertices; // rigid objects: x, y, z
    int32_t polycount;
    PCPOLY* polys;
    PCMESH* next;
};

struct PCNODE {
    char name[20];
    PCNODE* parent;
    PCNODE* next;
    int32_t matrix[12];
    int32_t pose[4];
    int32_t offset[3];
    int32_t vertexcount, fullcount, sharedcount, firstindex;
    int32_t* positions; // x, y, z a vertex
    int32_t* bindings; // mesh node index, vertex number, weight (16.16) a vertex
};

struct PCOBHEADER {
    int32_t jointcount;
    PCNODE* firstjoint;
    int32_t fulltotal;
    int32_t sharedcount;
    int32_t jointvertextotal;
    int32_t polytotal;
    int32_t meshcount;
    PCMESH* firstmesh;
    // 1 when the compiler has checked every polygon's vertex numbers against
    // the points the object numbers, so the list need not check them again
    // each time it is drawn; 0 for an object put together by hand.
    int32_t checked;
};

struct GROWBLOCK {
    uint8_t* base;
    int32_t used;
    int32_t capacity;
    int32_t step;
};

// The raw model's fixed limits.
constexpr int32_t PCOB_MAXROWS = 100;
constexpr int32_t PCOB_MAXREGISTRATIONS = 10;

// 'length' bounds the raw model (the art entry's length); every count and
// index in it is checked against it and a bad one aborts with its reason.
int32_t PCOB_compile(const uint8_t* model, int32_t length, SHAPEFILE* bank1, SHAPEFILE* bank2,
                     PCOBHEADER** header, PCMATERIAL** materials, int32_t* materialcount, int32_t translate);
void PCOB_free(PCOBHEADER* header);
void* PCOB_copyblock(const char* name, const void* source, int32_t length, uint32_t memflags);
PCMATERIAL* PCOB_findmaterial(PCMATERIAL* materials, int32_t count, const char* name);
void PCOB_clone(PCOBHEADER* header, PCMATERIAL* materials, int32_t count, PCOBHEADER** newheader,
                PCMATERIAL** newmaterials, int32_t* newcount);
void PCOB_registermaterials(PCMATERIAL* materials, int32_t count, int32_t mappingflag, int32_t kindflag);
void PCOB_applydetail(int32_t low, int32_t flat);
void PCOB_toggledetail(int32_t flip);
void PCOB_clearregistrations();
// Forgets the registrations and the detail toggle, as the program starts.
void PCOB_reset();
int32_t PCOB_detailtoggle();

void PCOB_initgrow(int32_t capacity, int32_t step, GROWBLOCK* block, const char* name, uint32_t memflags);
void* PCOB_growalloc(GROWBLOCK* block, int32_t n);
void* PCOB_append(GROWBLOCK* block, const void* source, int32_t n);
void PCOB_shrink(GROWBLOCK* block);
const uint8_t* PCOB_copyadvance(const uint8_t* source, void* destination, int32_t n);

} // namespace kova
