// A library that looks like an Oracle client by name but offers only one of its functions.
#include <cstddef>
#include <cstdint>

extern "C" int32_t OCIEnvNlsCreate(void**, uint32_t, void*, void*, void*, void*, size_t, void**, uint16_t, uint16_t)
{
    return -1;
}
