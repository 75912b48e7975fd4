/*
 * Keeps a fixed table of provider pointers, filled from the front without duplicates; it stores
 * the pointer alone, so a provider must outlive its registration.
 */
#include "link/netprov.h"

namespace kova {

NETPROVIDER* netproviders[NETPROVIDERMAX] = {};
int32_t netprovidercount = 0;

int netproviderregister(NETPROVIDER* provider)
{
    for (int32_t i = 0; i < netprovidercount; i++)
        if (netproviders[i] == provider)
            return 1;
    if (netprovidercount >= NETPROVIDERMAX)
        return 0;
    netproviders[netprovidercount++] = provider;
    return 1;
}

void netproviderreset()
{
    for (auto& p : netproviders)
        p = nullptr;
    netprovidercount = 0;
}

} // namespace kova
