#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

struct ps_decoder_s;

namespace zubd {

// pocketsphinx decoders, one per recording being decoded at the moment: a decoder serves one
// recording at a time, so the pool makes another whenever all are busy, up to `most` (then a
// caller waits for one to come back). Processing workers hold at most one each, so the pool
// settles at one decoder per worker.
class DecoderPool
{
public:
    // Makes a decoder; null when the model cannot be loaded.
    using Factory = std::function<ps_decoder_s *()>;
    using Free = std::function<void(ps_decoder_s *)>;

    DecoderPool(Factory make, Free free, std::size_t most);
    ~DecoderPool();
    DecoderPool(const DecoderPool &) = delete;
    DecoderPool &operator=(const DecoderPool &) = delete;

    // A decoder lent until the lease ends; empty when none could be made.
    class Lease
    {
    public:
        Lease() = default;
        Lease(DecoderPool *pool, ps_decoder_s *decoder)
            : m_pool(pool)
            , m_decoder(decoder)
        { }
        Lease(Lease &&other) noexcept;
        Lease &operator=(Lease &&other) noexcept;
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        ~Lease();

        [[nodiscard]] ps_decoder_s *get() const { return m_decoder; }
        explicit operator bool() const { return m_decoder != nullptr; }

    private:
        DecoderPool *m_pool = nullptr;
        ps_decoder_s *m_decoder = nullptr;
    };

    Lease acquire();
    // Decoders made so far, and the most lent at one time.
    [[nodiscard]] std::size_t made() const;
    [[nodiscard]] std::size_t mostInUse() const;

private:
    void giveBack(ps_decoder_s *decoder);

    Factory m_make;
    Free m_free;
    std::size_t m_most;
    mutable std::mutex m_mutex;
    std::condition_variable m_returned;
    std::vector<ps_decoder_s *> m_idle;
    std::size_t m_made = 0;
    std::size_t m_inUse = 0;
    std::size_t m_mostInUse = 0;
};

} // namespace zubd
