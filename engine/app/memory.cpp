#include "engine/app/memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/app/log.h"

namespace {

constexpr int32_t kMaxBlock = 1073741824;

// Reports a size that no block may have and refuses it: the caller never receives a block
// smaller than it asked for.
void check_size(int32_t a_size)
{
    if (a_size < 0) {
        qerr_printf("Invalid memory size: %d", a_size);
        throw std::bad_alloc();
    }
    if (a_size > kMaxBlock) {
        qerr_printf("Require too many memory: %d", a_size);
        throw std::bad_alloc();
    }
}

void* checked(void* a_block)
{
    if (a_block == nullptr)
        throw std::bad_alloc();
    return a_block;
}

} // namespace

void* qmem_alloc(int32_t a_size)
{
    check_size(a_size);
    return checked(std::malloc(a_size > 0 ? static_cast<size_t>(a_size) : 1));
}

void* qmem_calloc(int32_t a_size)
{
    check_size(a_size);
    return checked(std::calloc(1, a_size > 0 ? static_cast<size_t>(a_size) : 1));
}

void* qmem_realloc(void* a_block, int32_t a_size)
{
    check_size(a_size);
    if (a_size == 0) {
        std::free(a_block);
        return nullptr;
    }
    return checked(std::realloc(a_block, static_cast<size_t>(a_size)));
}

void* qmem_dup(const void* a_source, int32_t a_size)
{
    void* block = qmem_alloc(a_size);
    if (a_source != nullptr && a_size > 0)
        std::memcpy(block, a_source, static_cast<size_t>(a_size));
    return block;
}

uint32_t qthread_join(std::thread& a_thread)
{
    if (a_thread.joinable())
        a_thread.join();
    return 0;
}
