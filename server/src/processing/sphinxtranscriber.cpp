/*
 * Recognises speech offline: the upload is decoded to 16 kHz mono samples, cut into pieces, and
 * each piece runs through a pocketsphinx decoder leased from a pool, its words appended to one
 * Transcript. The pool builds decoders with loadDecoder, which holds a process-wide mutex, and
 * frees them with ps_free. Within a piece, bracketed filler tokens are skipped and a silence of
 * kSegmentGapFrames or more closes the current segment; segment times are offset by the piece's
 * start, so they count from the start of the recording. A missing decoder or a failed utterance
 * ends the call with a Backend fault; decoding errors keep their own fault.
 */
#include "server/src/processing/sphinxtranscriber.h"

#include "server/src/processing/audiodecoder.h"
#include "server/src/processing/audiopieces.h"
#include "server/src/processing/text.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <iostream>
#include <mutex>

namespace zubd {

namespace {

// Seconds per frame as reported by ps_seg_frames, so the 60-frame gap is 0.6 s.
constexpr double kFrameSeconds = 0.01;
// A pause this long starts a new segment.
constexpr int kSegmentGapFrames = 60;

bool isFillerWord(const std::string &word)
{
    // Bracketed tokens such as sentence markers and noise never reach the transcript, and neither
    // do empty words.
    return word.empty() || word.front() == '<' || word.front() == '[' || word == "</s>";
}

std::string baseWord(const char *word)
{
    // A null word becomes empty and is then skipped as filler; paren > 0 keeps a word that starts
    // with '(' whole.
    std::string w = word ? word : "";
    // Alternate pronunciations come back as "word(2)".
    if (const auto paren = w.find('('); paren != std::string::npos && paren > 0)
        w.resize(paren);
    return w;
}

// The words of one piece, its segments timed from the start of the whole recording.
bool recognisePiece(ps_decoder_t *decoder, const std::int16_t *samples, std::size_t count, double offsetSeconds,
                    Transcript &out)
{
    if (ps_start_utt(decoder) < 0)
        return false;
    // The whole piece goes in as one full utterance; only a failed utterance start is reported.
    ps_process_raw(decoder, samples, count, FALSE, TRUE);
    ps_end_utt(decoder);

    Segment current;
    // -1 means no word has been kept yet in this piece, so the first word never closes a segment.
    int lastEnd = -1;
    const auto finish = [&] {
        if (current.text.empty())
            return;
        out.text += (out.text.empty() ? "" : " ") + current.text;
        out.segments.push_back(std::move(current));
        current = Segment{};
    };
    for (ps_seg_t *seg = ps_seg_iter(decoder); seg; seg = ps_seg_next(seg)) {
        const std::string word = baseWord(ps_seg_word(seg));
        int sf = 0;
        int ef = 0;
        ps_seg_frames(seg, &sf, &ef);
        if (isFillerWord(word))
            continue;
        // A word ending at frame 120 followed by one starting at 180 opens a new segment (180 -
        // 120 = 60); one starting at 179 joins the current one.
        if (!current.text.empty() && lastEnd >= 0 && sf - lastEnd >= kSegmentGapFrames)
            finish();
        if (current.text.empty())
            current.start = offsetSeconds + sf * kFrameSeconds;
        current.text += (current.text.empty() ? "" : " ") + word;
        // ef is the last frame of the word, hence the +1: in a piece starting at 30 s, ef 249
        // gives 30 + 250 × 0.01 = 32.5 s.
        current.end = offsetSeconds + (ef + 1) * kFrameSeconds;
        lastEnd = ef;
    }
    finish();
    return true;
}

} // namespace

SphinxTranscriber::SphinxTranscriber(std::string modelDir, int maxSeconds)
    : m_modelDir(std::move(modelDir))
    , m_maxSeconds(maxSeconds)
    , m_decoders(
          [this] {
              return loadDecoder();
          },
          [](ps_decoder_t *decoder) {
              ps_free(decoder);
          },
          kMostDecoders)
{ }

ps_decoder_t *SphinxTranscriber::loadDecoder() const
{
    // pocketsphinx's logging and configuration have process-wide state; decoders are loaded
    // one at a time (rarely: the pool keeps them), and each then decodes on its own.
    static std::mutex loading;
    std::lock_guard lock(loading);
    // Logging is silenced both here and through -logfn, since it is process-wide.
    err_set_logfp(nullptr);
    const std::string hmm = m_modelDir + "/en-us";
    const std::string lm = m_modelDir + "/en-us.lm.bin";
    const std::string dict = m_modelDir + "/cmudict-en-us.dict";
    cmd_ln_t *config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict",
                                   dict.c_str(), "-logfn", "/dev/null", nullptr);
    if (!config) {
        std::cerr << "zubd: cannot configure pocketsphinx with the model in " << m_modelDir << '\n';
        return nullptr;
    }
    ps_decoder_t *decoder = ps_init(config);
    // ps_init keeps its own reference to the configuration, so this releases only the local one.
    cmd_ln_free_r(config);
    if (!decoder)
        std::cerr << "zubd: cannot load the pocketsphinx model from " << m_modelDir << '\n';
    return decoder;
}

Outcome<Transcript> SphinxTranscriber::transcribe(const AudioUpload &audio)
{
    // m_maxSeconds bounds the decoded length; a decoding failure is returned with its own message
    // and fault.
    auto pcm = decodeToMono16k(audio.bytes, m_maxSeconds);
    if (!pcm)
        return Outcome<Transcript>::fail(pcm.error, pcm.fault);
    return recognise(*pcm.value, audio.betweenPieces);
}

Outcome<Transcript> SphinxTranscriber::recognise(const std::vector<std::int16_t> &pcm,
                                                 const std::function<void()> &betweenPieces)
{
    Transcript out;
    // The last argument is 160 samples, 10 ms at 16 kHz.
    const auto pieces = audioPieces(pcm, kLongestPiece, kCutSearch, kSampleRate / 100);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        // Running before every piece but the first, and before the lease is taken, the callback
        // runs with no decoder held.
        if (k > 0 && betweenPieces)
            betweenPieces();
        // The lease lasts one iteration, so the decoder goes back to the pool between pieces and
        // other recordings can use it.
        const auto lease = m_decoders.acquire();
        if (!lease)
            return Outcome<Transcript>::fail("Speech recognition is not available on this server.", Fault::Backend);
        const auto &piece = pieces[k];
        // A piece beginning at sample 480000 is offset by 480000 / 16000 = 30 s.
        if (!recognisePiece(lease.get(), pcm.data() + piece.begin, piece.end - piece.begin,
                            static_cast<double>(piece.begin) / kSampleRate, out))
            return Outcome<Transcript>::fail("Speech recognition failed.", Fault::Backend);
    }
    return Outcome<Transcript>::ok(out);
}

} // namespace zubd
