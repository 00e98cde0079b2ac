/*
 * Hands out speech decoders to threads, making at most `most` of them and reusing returned ones.
 * acquire blocks until a decoder is idle or another may be made. It returns a Lease that gives the
 * decoder back when destroyed or replaced. The mutex guards the idle list and the counts, and the
 * condition variable wakes waiters on each return.
 */
#include "server/src/processing/decoderpool.h"

#include <algorithm>
#include <utility>

namespace zubd {

DecoderPool::DecoderPool(Factory make, Free free, std::size_t most)
    : m_make(std::move(make))
    , m_free(std::move(free))
    , m_most(std::max<std::size_t>(1, most))
{ }

DecoderPool::~DecoderPool()
{
    // Frees only idle decoders; leases still out must be returned before the pool is destroyed.
    for (auto *decoder : m_idle)
        m_free(decoder);
}

DecoderPool::Lease::Lease(Lease &&other) noexcept
    : m_pool(std::exchange(other.m_pool, nullptr))
    , m_decoder(std::exchange(other.m_decoder, nullptr))
{ }

DecoderPool::Lease &DecoderPool::Lease::operator=(Lease &&other) noexcept
{
    if (this != &other) {
        // The decoder this lease held goes back before the other one is taken over.
        if (m_pool && m_decoder)
            m_pool->giveBack(m_decoder);
        m_pool = std::exchange(other.m_pool, nullptr);
        m_decoder = std::exchange(other.m_decoder, nullptr);
    }
    return *this;
}

DecoderPool::Lease::~Lease()
{
    if (m_pool && m_decoder)
        m_pool->giveBack(m_decoder);
}

DecoderPool::Lease DecoderPool::acquire()
{
    std::unique_lock lock(m_mutex);
    m_returned.wait(lock, [this] {
        return !m_idle.empty() || m_made < m_most;
    });
    ps_decoder_s *decoder = nullptr;
    if (!m_idle.empty()) {
        decoder = m_idle.back();
        m_idle.pop_back();
    } else {
        // Loading a model takes a while; others may take and return decoders meanwhile.
        ++m_made;
        lock.unlock();
        decoder = m_make();
        lock.lock();
        if (!decoder) {
            // A failed make frees the slot and wakes one waiter, who may try again. The caller
            // gets an empty Lease.
            --m_made;
            m_returned.notify_one();
            return {};
        }
    }
    ++m_inUse;
    m_mostInUse = std::max(m_mostInUse, m_inUse);
    return Lease(this, decoder);
}

void DecoderPool::giveBack(ps_decoder_s *decoder)
{
    {
        std::lock_guard lock(m_mutex);
        m_idle.push_back(decoder);
        --m_inUse;
    }
    m_returned.notify_one();
}

std::size_t DecoderPool::made() const
{
    std::lock_guard lock(m_mutex);
    return m_made;
}

std::size_t DecoderPool::mostInUse() const
{
    std::lock_guard lock(m_mutex);
    return m_mostInUse;
}

} // namespace zubd
