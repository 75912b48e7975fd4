// Network service providers: the table through which the network sessions
// reach a provider (the IPX provider is the only one), and the registry of
// the providers that work on this machine.
#pragma once
#include <cstdint>

namespace kova {

struct SESSIONID {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

// A network address: 20 bytes, opaque above the provider.
constexpr int32_t NETADDRESSSIZE = 20;

struct NETPROVIDER {
    const char* name;
    SESSIONID id;
    int32_t (*caps)(int32_t* first, int32_t* second);
    int32_t (*init)();
    int32_t (*shutdown)();
    void* (*open)(int32_t socket, int32_t longlived);
    int32_t (*close)(void* instance);
    int32_t (*socketof)(void* instance);
    int32_t (*advertise)(void* instance, const char* service);
    int32_t (*unadvertise)();
    int32_t (*listen)(void* instance, const char* service);
    int32_t (*unlisten)(void* instance);
    void* unused;
    int32_t (*sameaddress)(void* instance, const uint8_t* a, const uint8_t* b);
    int32_t (*localaddress)(void* instance, uint8_t* address);
    int32_t (*resolve)(void* instance, uint8_t* address);
    int32_t (*freecount)(void* instance);
    int32_t (*recvcount)(void* instance);
    int32_t (*send)(void* instance, const uint8_t* address, uint32_t code, const void* data, int32_t length);
    int32_t (*receive)(void* instance, uint8_t* address, uint32_t* code, void* buffer, int32_t maximum);
    int32_t (*discard)(void* instance, const uint8_t* address, uint32_t code);
    int32_t buffercount;
};

constexpr int32_t NETPROVIDERMAX = 4;
extern NETPROVIDER* netproviders[NETPROVIDERMAX];
extern int32_t netprovidercount;

// Appends a provider once; 0 when the table is full.
int netproviderregister(NETPROVIDER* provider);
// Empties the registry (tests).
void netproviderreset();

} // namespace kova
