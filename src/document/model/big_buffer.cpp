/*
 * Reserves a document's bytes with spare capacity, then asks for huge pages before the caller
 * fills the memory.
 */
#include "document/model/big_buffer.h"

#include "system/system_memory.h"

QByteArray BigBuffer::allocate(qsizetype size)
{
    QByteArray bytes(capacity_for(size), Qt::Uninitialized);
    bytes.truncate(size);
    if (size >= qsizetype(4 * SystemMemory::huge_page))
        SystemMemory::prefer_huge_pages(bytes.data(), static_cast<std::size_t>(bytes.capacity()));
    return bytes;
}
