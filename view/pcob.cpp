/*
 * Turns a raw 3-D model into one memory block whose header, materials, polygons, vertices and
 * joints point at each other by absolute address. Compilation first reads the nodes into temporary
 * records while checking them, then adds up the size, reserves the block once and fills it;
 * jointed models get a last pass that links the lists and renumbers vertices. Clones build a
 * smaller block the same way but go on pointing into their source. Separately, material lists
 * registered in the module's state can be switched between full and reduced detail, which edits
 * the registered materials in place, so they must outlive their registration.
 */
#include "view/pcob.h"

#include <cstring>
#include <vector>

#include "lib/sys/bytes.h"
#include "lib/sys/init.h"
#include "lib/sys/memman.h"
#include "view/pal.h"
#include "services/feui.h"

namespace kova {

namespace {

// Weight 1.0 in 16.16. A file weight of 100 << 16 divided by 100 gives exactly this value, so
// whole bindings can be found with a plain equality test.
constexpr int32_t PCOBFULL = 0x10000;

// A bounded reader over the raw model: every read is checked against the
// entry's length, and a short or corrupt model aborts with its reason.
struct PCREADER {
    const uint8_t* data;
    int32_t length;
    // Moves only after a check has passed, so it stays within 0..length and 'length - at' can't go
    // negative or overflow.
    int32_t at;

    int32_t word(const char* what)
    {
        if (length - at < 4)
            abortmessage("3-D model: truncated at %s (offset %d of %d)", what, at, length);
        int32_t v = int32_t(getle32(data + at));
        at += 4;
        return v;
    }
    const uint8_t* bytes(int32_t n, const char* what)
    {
        // Comparing against the remaining length instead of adding n to 'at' keeps a huge n from
        // overflowing the sum. The result points into the raw model itself, so it is valid only as
        // long as that buffer is.
        if (n < 0 || length - at < n)
            abortmessage("3-D model: truncated at %s (offset %d of %d)", what, at, length);
        const uint8_t* p = data + at;
        at += n;
        return p;
    }
    // A count of records of 'size' bytes each that must fit the rest.
    int32_t count(int32_t size, const char* what)
    {
        // Dividing the rest by the record size avoids the product n * size, which could wrap for a
        // large count. After this check callers can multiply the count by the same size without
        // overflow. For records of varying length, 'size' is a lower bound and the later reads do
        // the exact check.
        int32_t n = word(what);
        if (n < 0 || (size > 0 && n > (length - at) / size))
            abortmessage("3-D model: bad %s count %d", what, n);
        return n;
    }
};

struct RAWPOLY {
    int32_t type, material, count;
    int32_t index[4], u[4], v[4];
};

struct RAWVERTEX {
    int32_t x, y, z, mesh, vertex, weight;
};

struct RAWNODE {
    int32_t type;
    // Position among all nodes of the file, skipped ones included, while 'row' numbers only the
    // kept ones. Node types 0, 7, 2 give node indices 0, 1, 2 but rows 0, -1, 1. Joint bindings
    // name a mesh by node index; parents are given as rows.
    int32_t nodeindex;
    int32_t row; // -1 for skipped types
    char name[20];
    int32_t parent;
    int32_t offset[3];
    std::vector<int32_t> meshvertices; // rigid meshes
    std::vector<RAWVERTEX> jointvertices;
    std::vector<RAWPOLY> polys;
};

struct PCREG {
    PCMATERIAL* materials;
    int32_t count;
    int32_t mappingflag;
    int32_t kindflag;
};

// The module's state; the reset puts it back as a whole.
struct PCOBSTATE {
    PCREG pcobregs[PCOB_MAXREGISTRATIONS];
    int32_t pcobregcount = 0;
    int32_t pcobtoggle = 0;
};
PCOBSTATE st;

// Whole part of a 16.16 value, rounded towards minus infinity by the shift: 1.5 becomes 1, but
// -2.25 becomes -3, not -2.
int32_t pcobinteger(int32_t fixed) { return fixed >> 16; }

// Reads the polygons that follow a mesh's vertices. A record is three words and 'count' indices;
// type 1 adds one unused word and a u, v pair per corner, so a textured quad takes 3 + 4 + 1 + 8 =
// 16 words. The record length depends on its own contents, so each field must be consumed even
// when its value is dropped. Vertex indices are not checked here, because their valid range
// differs between rigid and jointed models.
void pcobreadpolys(PCREADER& r, RAWNODE& node, int32_t materialcount)
{
    int32_t p = r.count(12, "polygon");
    node.polys.resize(size_t(p));
    for (RAWPOLY& poly : node.polys) {
        poly = {};
        poly.type = r.word("polygon");
        poly.material = r.word("polygon");
        poly.count = r.word("polygon");
        // pcobfillpolys turns this number into an address without another check.
        if (poly.material < 0 || poly.material >= materialcount)
            abortmessage("3-D model: polygon material %d of %d", poly.material, materialcount);
        if (poly.count < 3 || poly.count > 4)
            abortmessage("3-D model: polygon of %d vertices", poly.count);
        for (int k = 0; k < poly.count; k++)
            poly.index[k] = r.word("polygon");
        if (poly.type == 1) {
            r.word("polygon");
            for (int k = 0; k < poly.count; k++) {
                poly.u[k] = r.word("texture coordinates");
                poly.v[k] = r.word("texture coordinates");
            }
        }
    }
}

// Writes the final polygons, replacing material numbers by addresses in the compiled block. The
// materials must already have their textures, since the texel scaling needs the texture's size.
void pcobfillpolys(PCPOLY* out, const std::vector<RAWPOLY>& polys, PCMATERIAL* materials)
{
    for (size_t i = 0; i < polys.size(); i++) {
        const RAWPOLY& s = polys[i];
        PCPOLY& d = out[i];
        d = {};
        d.type = s.type;
        d.material = materials + s.material;
        d.count = s.count;
        const SHAPE* t = d.material->texture;
        // A texture that was not found scales every coordinate to texel 0.
        uint64_t w = t ? uint32_t(shapewidth(t)) : 0, h = t ? uint32_t(shapeheight(t)) : 0;
        for (int k = 0; k < s.count; k++) {
            d.index[k] = s.index[k];
            if (s.type == 1) {
                // The file's v runs the other way from the texture's rows, so it is flipped before
                // scaling. On a 64 x 32 texture, u 0x8000 gives 32 and v 0x4000 becomes 0xC000,
                // giving 24. The 64-bit product keeps the high bits that the shift brings down. A
                // coordinate of 1.0 yields the full width or height, one past the last texel.
                uint32_t v = uint32_t(0x10000 - s.v[k]);
                d.u[k] = int32_t((uint64_t(uint32_t(s.u[k])) * w) >> 16);
                d.v[k] = int32_t((uint64_t(v) * h) >> 16);
            }
        }
    }
}

// Maps a vertex of a mesh, named by node index and vertex number as the file does, to its number
// in the compiled object.
struct LOOKUP {
    int32_t mesh, vertex, number;
};

} // namespace

// ---------------------------------------------------------------------------
// Growable blocks.

void PCOB_initgrow(int32_t capacity, int32_t step, GROWBLOCK* block, const char* name, uint32_t memflags)
{
    block->base = static_cast<uint8_t*>(reservememadr(name, capacity, memflags));
    block->used = 0;
    block->capacity = capacity;
    // A step below 1 would keep the growth loop in PCOB_growalloc from ever ending.
    block->step = step > 0 ? step : 1;
}

// Hands out the next n bytes, uncleared and without alignment padding. Growth is by whole steps:
// capacity 64, step 32 and 60 bytes used, a request for 10 needs 70 and raises the capacity to 96.
// The sums are made in 64 bits so that they can't wrap before the limit is tested.
void* PCOB_growalloc(GROWBLOCK* block, int32_t n)
{
    if (n < 0)
        abortmessage("PCOB_growalloc: negative size %d", n);
    if (int64_t(block->used) + n > block->capacity) {
        int64_t capacity = block->capacity;
        while (capacity < int64_t(block->used) + n)
            capacity += block->step;
        // Addresses inside the block are absolute: it must grow where it is.
        if (capacity > INT32_MAX || resizememadr(block->base, int32_t(capacity)) != capacity)
            abortmessage("PCOB_growalloc: block cannot grow in place to %lld bytes", (long long)capacity);
        block->capacity = int32_t(capacity);
    }
    void* p = block->base + block->used;
    block->used += n;
    return p;
}

void* PCOB_append(GROWBLOCK* block, const void* source, int32_t n)
{
    void* p = PCOB_growalloc(block, n);
    std::memcpy(p, source, size_t(n));
    return p;
}

// Gives back the unused tail. An empty block keeps its capacity; after a shrink, the next
// non-empty allocation has to grow the block again.
void PCOB_shrink(GROWBLOCK* block)
{
    if (block->used > 0 && block->used < block->capacity) {
        resizememadr(block->base, block->used);
        block->capacity = block->used;
    }
}

// Returns the address just after the copied bytes, so that successive fields can be read by
// chaining calls. The caller must know that n bytes are there.
const uint8_t* PCOB_copyadvance(const uint8_t* source, void* destination, int32_t n)
{
    std::memcpy(destination, source, size_t(n));
    return source + n;
}

// ---------------------------------------------------------------------------
// Compilation.

int32_t PCOB_compile(const uint8_t* model, int32_t length, SHAPEFILE* bank1, SHAPEFILE* bank2,
                     PCOBHEADER** headerresult, PCMATERIAL** materialresult, int32_t* materialcount,
                     int32_t translate)
{
    if (!model || length < 0)
        abortmessage("3-D model: no data");
    PCREADER r{model, length, 0};
    r.word("header");
    int32_t structure = r.word("header");
    if (structure != 0 && structure != 1)
        abortmessage("3-D model: unknown structure %d", structure);
    bool jointed = structure == 1;
    int32_t m = r.count(13, "material");
    if (materialcount)
        *materialcount = m;
    // A material takes 13 bytes: the kind word, then either three colour bytes at 4 or a
    // four-character texture name at 8. The pointer is kept because the materials are decoded only
    // once the block exists.
    const uint8_t* rawmaterials = r.bytes(13 * m, "materials");

    // Read the nodes first, so that the block can be reserved whole and never
    // has to move while its addresses are written.
    int32_t n = r.count(76, "node");
    std::vector<RAWNODE> nodes(static_cast<size_t>(n));
    int32_t rows = 0;
    for (int32_t i = 0; i < n; i++) {
        RAWNODE& node = nodes[size_t(i)];
        const uint8_t* h = r.bytes(76, "node header");
        node.type = int32_t(getle32(h));
        node.nodeindex = i;
        node.row = -1;
        std::memcpy(node.name, h + 4, 20);
        // The name field may fill all 20 bytes, so the last one is forced to end the string before
        // it is printed or copied.
        node.name[19] = 0;
        node.parent = int32_t(getle32(h + 24));
        for (int c = 0; c < 3; c++)
            node.offset[c] = int32_t(getle32(h + 64 + 4 * c));
        // Nodes of other types keep row -1 and are taken to be a bare header; the next header is
        // read directly after it.
        if (node.type < 0 || node.type > 2)
            continue;
        node.row = rows++;
        if (jointed && rows > PCOB_MAXROWS)
            abortmessage("3-D model: more than %d nodes", PCOB_MAXROWS);
        if (node.type == 1) {
            int32_t v = r.count(12, "mesh vertex");
            // Jointed meshes have these vertices too, and they must be stepped over to reach the
            // polygons. They are not kept, since a jointed object takes its positions from the
            // joints.
            const uint8_t* p = r.bytes(12 * v, "mesh vertices");
            if (!jointed)
                for (int32_t k = 0; k < 3 * v; k++)
                    node.meshvertices.push_back(pcobinteger(int32_t(getle32(p + 4 * k))) * 4);
            pcobreadpolys(r, node, m);
        } else if (node.type == 2 && jointed) {
            int32_t v = r.count(24, "joint vertex");
            node.jointvertices.resize(size_t(v));
            for (RAWVERTEX& x : node.jointvertices) {
                const uint8_t* p = r.bytes(24, "joint vertices");
                x.x = pcobinteger(int32_t(getle32(p)));
                x.y = pcobinteger(int32_t(getle32(p + 4)));
                x.z = pcobinteger(int32_t(getle32(p + 8)));
                x.mesh = int32_t(getle32(p + 12));
                x.vertex = int32_t(getle32(p + 16));
                // The file gives weights as 16.16 percentages: 50 << 16 becomes 0x8000, one half.
                x.weight = int32_t(getle32(p + 20)) / 100;
            }
        }
    }
    // Checked once all nodes are read, because a parent may stand later in the file than its
    // child. -1 marks a node without a parent.
    if (jointed) {
        for (const RAWNODE& node : nodes)
            if (node.row >= 0 && (node.parent < -1 || node.parent >= rows))
                abortmessage("3-D model: node %s has parent row %d of %d", node.name, node.parent, rows);
    }

    // The block's size: header, materials, colour tables, the records.
    int64_t size = sizeof(PCOBHEADER) + int64_t(sizeof(PCMATERIAL)) * m;
    for (int32_t i = 0; i < m; i++) {
        int32_t kind = int32_t(getle32(rawmaterials + 13 * i));
        // Reserves a table even if the texture turns out to be missing and none is made. The sum
        // is therefore an upper limit, and filling the block doesn't have to grow it.
        if (translate && (kind == 1 || kind == 2))
            size += 256;
    }
    const RAWNODE* rigidmesh = nullptr;
    for (const RAWNODE& node : nodes) {
        if (node.type == 1) {
            size += int64_t(sizeof(PCMESH)) + int64_t(sizeof(PCPOLY)) * int64_t(node.polys.size());
            size += 4 * int64_t(node.meshvertices.size());
            // With several meshes in a rigid model the last one wins: it alone becomes the
            // header's first mesh.
            if (!jointed)
                rigidmesh = &node;
        } else if (jointed && (node.type == 0 || node.type == 2)) {
            // 24 bytes a vertex: three words of position and three of binding.
            size += int64_t(sizeof(PCNODE)) + 24 * int64_t(node.jointvertices.size());
        }
    }
    if (size > 0x7FFFF000)
        abortmessage("3-D model: too large");
    GROWBLOCK g;
    PCOB_initgrow(size > 20480 ? int32_t(size) : 20480, 1024, &g, "PCOB", 0);
    // Must be the first allocation, so that the header's address is also the block's and PCOB_free
    // can release everything through it.
    auto* header = static_cast<PCOBHEADER*>(PCOB_growalloc(&g, sizeof(PCOBHEADER)));
    *header = {};

    auto* materials = static_cast<PCMATERIAL*>(PCOB_growalloc(&g, int32_t(sizeof(PCMATERIAL)) * m));
    for (int32_t i = 0; i < m; i++) {
        const uint8_t* s = rawmaterials + 13 * i;
        PCMATERIAL& d = materials[i];
        std::memset(&d, 0, sizeof d);
        int32_t kind = int32_t(getle32(s));
        if (kind == 0) {
            d.kind = 0;
            d.colour = s[4] << 16 | s[5] << 8 | s[6];
        } else if (kind == 1 || kind == 2 || kind == 5) {
            std::memcpy(d.name, s + 8, 4);
            d.name[4] = 0;
            // The first bank takes precedence; the second is searched only for names not found
            // there.
            SHAPE* t = bank1 ? locateshapez(bank1, d.name) : nullptr;
            if (!t && bank2)
                t = locateshapez(bank2, d.name);
            d.texture = t;
            // The file's kind word of a see-through material is not taken.
            if (kind != 5)
                d.kind = translate && t ? kind + 2 : kind;
        }
    }
    for (int32_t i = 0; i < m; i++)
        if (materials[i].kind == 3 || materials[i].kind == 4) {
            materials[i].colourtable = static_cast<uint8_t*>(PCOB_growalloc(&g, 256));
            std::memset(materials[i].colourtable, 0, 256);
        }

    // Indexed by row, with null where the row holds the other sort of node. They let the lists be
    // linked in file order and parents be found whether they come before or after the child.
    std::vector<PCMESH*> meshrows(size_t(rows), nullptr);
    std::vector<PCNODE*> jointrows(size_t(rows), nullptr);
    std::vector<const RAWNODE*> jointraw(size_t(rows), nullptr);
    for (const RAWNODE& node : nodes) {
        if (node.row < 0)
            continue;
        if (node.type == 1) {
            auto* mesh = static_cast<PCMESH*>(PCOB_growalloc(&g, sizeof(PCMESH)));
            std::memset(mesh, 0, sizeof *mesh);
            std::memcpy(mesh->name, node.name, 20);
            mesh->nodeindex = node.nodeindex;
            mesh->polycount = int32_t(node.polys.size());
            mesh->polys = static_cast<PCPOLY*>(PCOB_growalloc(&g, int32_t(sizeof(PCPOLY)) * mesh->polycount));
            pcobfillpolys(mesh->polys, node.polys, materials);
            header->polytotal += mesh->polycount;
            if (!jointed) {
                mesh->vertexcount = int32_t(node.meshvertices.size() / 3);
                mesh->vertices = static_cast<int32_t*>(
                    PCOB_append(&g, node.meshvertices.data(), int32_t(4 * node.meshvertices.size())));
                // A rigid polygon indexes its mesh's own vertices, so the range can be checked
                // right away. Jointed indices wait until they have been renumbered.
                for (int32_t p = 0; p < mesh->polycount; p++)
                    for (int k = 0; k < mesh->polys[p].count; k++)
                        if (mesh->polys[p].index[k] < 0 || mesh->polys[p].index[k] >= mesh->vertexcount)
                            abortmessage("3-D model: polygon vertex %d of %d", mesh->polys[p].index[k],
                                         mesh->vertexcount);
                if (&node == rigidmesh) {
                    header->firstmesh = mesh;
                    header->meshcount = 1;
                }
            }
            meshrows[size_t(node.row)] = mesh;
        } else if (jointed) {
            auto* joint = static_cast<PCNODE*>(PCOB_growalloc(&g, sizeof(PCNODE)));
            std::memset(joint, 0, sizeof *joint);
            std::memcpy(joint->name, node.name, 20);
            for (int c = 0; c < 3; c++)
                joint->offset[c] = pcobinteger(node.offset[c]);
            int32_t v = int32_t(node.jointvertices.size());
            joint->vertexcount = v;
            joint->positions = static_cast<int32_t*>(PCOB_growalloc(&g, 12 * v));
            joint->bindings = static_cast<int32_t*>(PCOB_growalloc(&g, 12 * v));
            for (int32_t k = 0; k < v; k++) {
                const RAWVERTEX& x = node.jointvertices[size_t(k)];
                joint->positions[3 * k] = x.x;
                joint->positions[3 * k + 1] = x.y;
                joint->positions[3 * k + 2] = x.z;
                joint->bindings[3 * k] = x.mesh;
                joint->bindings[3 * k + 1] = x.vertex;
                joint->bindings[3 * k + 2] = x.weight;
            }
            jointrows[size_t(node.row)] = joint;
            jointraw[size_t(node.row)] = &node;
        }
    }

    if (jointed) {
        // Each tail holds the address of the pointer to fill next, first the header's and then the
        // last element's 'next', so the first element needs no special case.
        PCMESH** meshtail = &header->firstmesh;
        PCNODE** jointtail = &header->firstjoint;
        for (int32_t row = 0; row < rows; row++) {
            if (PCMESH* mesh = meshrows[size_t(row)]) {
                *meshtail = mesh;
                meshtail = &mesh->next;
                header->meshcount++;
            } else if (PCNODE* joint = jointrows[size_t(row)]) {
                int32_t parent = jointraw[size_t(row)]->parent;
                // Null for a root, and also when the parent row holds a mesh.
                joint->parent = parent >= 0 ? jointrows[size_t(parent)] : nullptr;
                *jointtail = joint;
                jointtail = &joint->next;
                header->jointcount++;
            }
        }
        // Full-weight vertices first in every joint.
        for (PCNODE* j = header->firstjoint; j; j = j->next) {
            int32_t v = j->vertexcount;
            if (v < 2) {
                j->fullcount = v;
            } else {
                int32_t front = 0, back = v - 1;
                for (;;) {
                    while (front < v && j->bindings[3 * front + 2] == PCOBFULL)
                        front++;
                    while (back >= 0 && j->bindings[3 * back + 2] != PCOBFULL)
                        back--;
                    if (front >= back)
                        break;
                    for (int c = 0; c < 3; c++) {
                        std::swap(j->positions[3 * front + c], j->positions[3 * back + c]);
                        std::swap(j->bindings[3 * front + c], j->bindings[3 * back + c]);
                    }
                }
                j->fullcount = back + 1;
            }
            j->sharedcount = v - j->fullcount;
            header->jointvertextotal += v;
        }
        // Number the shared vertices after all joint vertices, once each.
        int32_t entries = 0;
        for (PCNODE* j = header->firstjoint; j; j = j->next)
            entries += j->vertexcount;
        // A joint vertex adds at most one entry, shared or whole, so 'entries' bounds the table
        // and the writes below need no check.
        int32_t lookupsize = entries * int32_t(sizeof(LOOKUP)) > 12000 ? entries * int32_t(sizeof(LOOKUP)) : 12000;
        auto* lookup = static_cast<LOOKUP*>(reservememadr("lookUp", lookupsize, 0x20));
        int32_t made = 0, first = 0;
        for (PCNODE* j = header->firstjoint; j; j = j->next) {
            // Joint vertices are numbered straight through the joints, so a joint with 2 vertices
            // followed by one with 3 gives first indices 0 and 2, and 5 in total. Shared vertices
            // are numbered from that total on, the first of them getting 5.
            j->firstindex = first;
            first += j->vertexcount;
            header->fulltotal += j->fullcount;
            for (int32_t k = j->fullcount; k < j->vertexcount; k++) {
                int32_t* b = j->bindings + 3 * k;
                int32_t e = 0;
                while (e < made && !(lookup[e].mesh == b[0] && lookup[e].vertex == b[1]))
                    e++;
                if (e == made) {
                    lookup[made] = {b[0], b[1], header->jointvertextotal + made};
                    made++;
                }
                // Overwrites the mesh's vertex number with the compiled one, so that all joints
                // pulling on the same vertex name one shared point. Whole vertices keep the file's
                // number in their binding.
                b[1] = lookup[e].number;
            }
        }
        // Taken before the whole vertices are added to the same table, as 'made' counts both kinds
        // from here on.
        header->sharedcount = made;
        for (PCNODE* j = header->firstjoint; j; j = j->next)
            for (int32_t k = 0; k < j->fullcount; k++)
                lookup[made++] = {j->bindings[3 * k], j->bindings[3 * k + 1], j->firstindex + k};
        int32_t total = header->jointvertextotal + header->sharedcount;
        // Rewrites polygon corners from mesh vertex numbers to compiled ones. With the numbering
        // above, a quad 0, 1, 2, 3 whose vertex 1 is shared may become 0, 5, 2, 3.
        for (PCMESH* mesh = header->firstmesh; mesh; mesh = mesh->next)
            for (int32_t p = 0; p < mesh->polycount; p++)
                for (int k = 0; k < mesh->polys[p].count; k++) {
                    int32_t& index = mesh->polys[p].index[k];
                    for (int32_t e = 0; e < made; e++)
                        if (lookup[e].mesh == mesh->nodeindex && lookup[e].vertex == index) {
                            index = lookup[e].number;
                            // Needed for more than speed: 'index' now holds the new number, which
                            // could match a later entry and be translated a second time.
                            break;
                        }
                    // An unbound index would address no vertex when drawn.
                    if (index < 0 || index >= total) {
                        purgememadr(lookup);
                        abortmessage("3-D model: mesh %s uses vertex %d that no joint carries", mesh->name, index);
                    }
                }
        purgememadr(lookup);
    }

    header->checked = 1;
    PCOB_shrink(&g);
    if (headerresult)
        *headerresult = header;
    if (materialresult)
        *materialresult = materials;
    return structure;
}

// One pointer is enough, as materials, polygons and joints lie in the header's block. Clones made
// from this object must go first, because they still point into it.
void PCOB_free(PCOBHEADER* header)
{
    if (header)
        FEUI_free(header);
}

void* PCOB_copyblock(const char* name, const void* source, int32_t length, uint32_t memflags)
{
    void* p = reservememadr(name, length, memflags);
    std::memcpy(p, source, size_t(length));
    return p;
}

// Gives the first exact match, so of several materials with the same name only the first can be
// found.
PCMATERIAL* PCOB_findmaterial(PCMATERIAL* materials, int32_t count, const char* name)
{
    for (int32_t i = 0; i < count; i++)
        if (std::strcmp(materials[i].name, name) == 0)
            return materials + i;
    return nullptr;
}

// Copies the header, the materials and the first mesh with its polygons. Vertices, joints,
// textures and colour tables stay shared with the source, which must therefore outlive the clone.
// The size is computed in advance to hold all the copies without growing.
void PCOB_clone(PCOBHEADER* header, PCMATERIAL* materials, int32_t count, PCOBHEADER** newheader,
                PCMATERIAL** newmaterials, int32_t* newcount)
{
    const PCMESH* mesh = header->firstmesh;
    int32_t polys = mesh ? mesh->polycount : 0;
    int32_t size = int32_t(sizeof(PCOBHEADER) + sizeof(PCMATERIAL) * size_t(count) + sizeof(PCMESH) +
                           sizeof(PCPOLY) * size_t(polys));
    GROWBLOCK g;
    PCOB_initgrow(size, 1024, &g, "PCOB", 0);
    auto* h = static_cast<PCOBHEADER*>(PCOB_append(&g, header, sizeof(PCOBHEADER)));
    auto* m = static_cast<PCMATERIAL*>(PCOB_append(&g, materials, int32_t(sizeof(PCMATERIAL)) * count));
    h->firstmesh = nullptr;
    if (mesh) {
        auto* copy = static_cast<PCMESH*>(PCOB_append(&g, mesh, sizeof(PCMESH)));
        copy->polys = static_cast<PCPOLY*>(PCOB_append(&g, mesh->polys, int32_t(sizeof(PCPOLY)) * polys));
        copy->next = nullptr;
        for (int32_t p = 0; p < polys; p++) {
            PCMATERIAL* source = copy->polys[p].material;
            // Only kinds 1 to 4 are rebound to the clone's materials, by name. Polygons of kind 0
            // go on using the source's material, so a colour changed in the clone's list does not
            // reach them.
            if (source && source->kind >= 1 && source->kind <= 4)
                if (PCMATERIAL* same = PCOB_findmaterial(m, count, source->name))
                    copy->polys[p].material = same;
        }
        h->firstmesh = copy;
    }
    *newheader = h;
    *newmaterials = m;
    *newcount = count;
}

// ---------------------------------------------------------------------------
// The detail switch.

namespace {

// Picks the palette index that stands for a texture when it is drawn flat, by counting texels in
// the middle row and the one below. Indices 0 and 255 never win. Textures that are empty or not 8
// bits deep give 0.
int32_t pcobdominant(const SHAPE* t)
{
    int32_t w = shapewidth(t), h = shapeheight(t);
    if (w <= 0 || h <= 0 || shapedepth(t) != 8)
        return 0;
    int32_t counts[256] = {};
    const uint8_t* p = shapepixels(t) + int64_t(h / 2) * w;
    // Two rows, or one when the texture has no row below the middle one.
    int32_t n = (h - h / 2) >= 2 ? 2 * w : w;
    for (int32_t i = 0; i < n; i++)
        counts[p[i]]++;
    for (int c = 1; c < 255; c++) {
        const uint8_t* e = PAL_matchpalette + 3 * c;
        // Very dark colours count for a fifth. With 64 texels each of a dark colour 3 and a
        // brighter colour 7, 3 drops to 12 and 7 wins.
        if (e[0] < 20 && e[1] < 20 && e[2] < 20)
            counts[c] /= 5;
    }
    int32_t best = 1;
    for (int c = 1; c < 255; c++)
        if (counts[c] >= counts[best])
            best = c;
    return best;
}

} // namespace

// Records a list for the detail switch; a null list forgets all of them instead. Only the address
// is stored, so the list must stay in place until it is cleared. The current mapping and kind are
// saved as the full-detail values, so a list must be registered before it is flattened, or the
// flat kinds would be what gets restored.
void PCOB_registermaterials(PCMATERIAL* materials, int32_t count, int32_t mappingflag, int32_t kindflag)
{
    if (!materials) {
        st.pcobregcount = 0;
        return;
    }
    if (!mappingflag && !kindflag)
        return;
    if (st.pcobregcount >= PCOB_MAXREGISTRATIONS)
        abortmessage("PCOB_registermaterials: more than %d lists", PCOB_MAXREGISTRATIONS);
    st.pcobregs[st.pcobregcount++] = {materials, count, mappingflag, kindflag};
    for (int32_t i = 0; i < count; i++) {
        PCMATERIAL& m = materials[i];
        m.savedmapping = m.mapping;
        m.savedkind = m.kind;
        if (kindflag && (m.kind == 1 || m.kind == 2) && m.texture)
            m.colour = pcobdominant(m.texture);
    }
}

// 'low' and 'flat' act independently, each only on lists registered with the matching flag.
// Flattening touches kinds 1 and 2 alone, so materials translated to 3 or 4 keep theirs.
void PCOB_applydetail(int32_t low, int32_t flat)
{
    for (int32_t r = 0; r < st.pcobregcount; r++) {
        const PCREG& reg = st.pcobregs[r];
        for (int32_t i = 0; i < reg.count; i++) {
            PCMATERIAL& m = reg.materials[i];
            if (reg.mappingflag)
                m.mapping = low ? 0 : m.savedmapping;
            if (reg.kindflag) {
                if (flat) {
                    if (m.kind == 1 || m.kind == 2)
                        m.kind = 0;
                } else {
                    // Restores the kind saved at registration for the whole list, overwriting a
                    // change its owner made since: a kind 1 set to 4 in the meantime returns to 1.
                    m.kind = m.savedkind;
                }
            }
        }
    }
}

// With flip 0 the current setting is applied again, which brings newly registered lists into line
// with it.
void PCOB_toggledetail(int32_t flip)
{
    if (flip)
        st.pcobtoggle = !st.pcobtoggle;
    PCOB_applydetail(st.pcobtoggle, st.pcobtoggle);
}

// Leaves the materials as they are, flattened or not, and keeps the toggle. To get full detail
// back, apply it before clearing.
void PCOB_clearregistrations() { st.pcobregcount = 0; }

void PCOB_reset() { st = {}; }

int32_t PCOB_detailtoggle() { return st.pcobtoggle; }

} // namespace kova
