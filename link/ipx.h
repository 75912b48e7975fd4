// The IPX provider: datagrams tagged with a 32-bit message code over the DOS
// IPX driver, and the announcing and finding of hosted sessions with the
// Service Advertising Protocol. The driver is reached through a real-mode
// interface block in conventional memory and polled from a system task; all
// packet buffers and their event control blocks live in conventional memory.
#pragma once
#include <cstdint>

#include "link/netprov.h"

namespace kova {

extern NETPROVIDER ipxprovider;
extern int32_t ipxloglevel;

constexpr uint16_t IPX_SAPSOCKET = 0x0452;
constexpr uint16_t IPX_SERVERTYPE = 0x08BE;
constexpr uint32_t IPX_CODEACK = 0xC761636B; // "ack"
constexpr uint32_t IPX_CODESRV = 0xC7737276; // "srv"
constexpr int32_t IPX_MAXDATA = 450;
constexpr int32_t IPX_INTERFACESIZE = 3680;
constexpr int32_t IPX_BUFFERSIZE = 544; // queue link, ECB, operation, retries, 484-byte packet

// Conventional memory the provider needs when the driver is there and works, else 0.
int32_t ipxenable(const char* name);
// A preallocated conventional block to carve the interface and instances from (null: none).
void ipxavailable(void* block);

int32_t ipxcaps(int32_t* first, int32_t* second);
int32_t ipxinit();
int32_t ipxshutdown();
void* ipxopen(int32_t socket, int32_t longlived);
int32_t ipxclose(void* instance);
int32_t ipxsocketof(void* instance);
int32_t ipxadvertise(void* instance, const char* service);
int32_t ipxunadvertise();
int32_t ipxlisten(void* instance, const char* service);
int32_t ipxunlisten(void* instance);
int32_t ipxsameaddress(void* instance, const uint8_t* a, const uint8_t* b);
int32_t ipxlocaladdress(void* instance, uint8_t* address);
int32_t ipxresolve(void* instance, uint8_t* address);
int32_t ipxfreecount(void* instance);
int32_t ipxrecvcount(void* instance);
int32_t ipxsend(void* instance, const uint8_t* address, uint32_t code, const void* data, int32_t length);
int32_t ipxreceive(void* instance, uint8_t* address, uint32_t* code, void* buffer, int32_t maximum);
int32_t ipxdiscard(void* instance, const uint8_t* address, uint32_t code);

// The bytes of one socket instance for the current buffer count.
int32_t ipxinstancesize();
// The packets queued to go on an instance (tests): IPX length and the packet's first bytes.
int32_t ipxsendcount(void* instance);
const uint8_t* ipxsendpacket(void* instance, int32_t n);

// Forgets the driver, its interface block and the instances, as the program starts.
void ipxreset();

} // namespace kova
