#include "server/src/processing/sphinxtranscriber.h"

#include "server/src/processing/audiodecoder.h"
#include "server/src/processing/text.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <iostream>

namespace zubd {

namespace {

constexpr double kFrameSeconds = 0.01;
// A pause this long starts a new segment.
constexpr int kSegmentGapFrames = 60;

bool isFillerWord(const std::string &word)
{
    return word.empty() || word.front() == '<' || word.front() == '[' || word == "</s>";
}

std::string baseWord(const char *word)
{
    std::string w = word ? word : "";
    // Alternate pronunciations come back as "word(2)".
    if (const auto paren = w.find('('); paren != std::string::npos && paren > 0)
        w.resize(paren);
    return w;
}

} // namespace

SphinxTranscriber::SphinxTranscriber(std::string modelDir, int maxSeconds)
    : m_modelDir(std::move(modelDir))
    , m_maxSeconds(maxSeconds)
{ }

SphinxTranscriber::~SphinxTranscriber()
{
    if (m_decoder)
        ps_free(m_decoder);
}

bool SphinxTranscriber::ensureDecoder()
{
    if (m_decoder)
        return true;
    err_set_logfp(nullptr);
    const std::string hmm = m_modelDir + "/en-us";
    const std::string lm = m_modelDir + "/en-us.lm.bin";
    const std::string dict = m_modelDir + "/cmudict-en-us.dict";
    cmd_ln_t *config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict",
                                   dict.c_str(), "-logfn", "/dev/null", nullptr);
    if (!config) {
        std::cerr << "zubd: cannot configure pocketsphinx with the model in " << m_modelDir << '\n';
        return false;
    }
    m_decoder = ps_init(config);
    cmd_ln_free_r(config);
    if (!m_decoder)
        std::cerr << "zubd: cannot load the pocketsphinx model from " << m_modelDir << '\n';
    return m_decoder != nullptr;
}

Outcome<Transcript> SphinxTranscriber::transcribe(const AudioUpload &audio)
{
    auto pcm = decodeToMono16k(audio.bytes, m_maxSeconds);
    if (!pcm)
        return Outcome<Transcript>::fail(pcm.error, pcm.fault);
    return recognise(*pcm.value);
}

Outcome<Transcript> SphinxTranscriber::recognise(const std::vector<std::int16_t> &pcm)
{
    std::lock_guard lock(m_mutex);
    if (!ensureDecoder())
        return Outcome<Transcript>::fail("Speech recognition is not available on this server.", Fault::Backend);
    Transcript out;
    if (pcm.empty())
        return Outcome<Transcript>::ok(out);
    if (ps_start_utt(m_decoder) < 0)
        return Outcome<Transcript>::fail("Speech recognition failed.", Fault::Backend);
    ps_process_raw(m_decoder, pcm.data(), pcm.size(), FALSE, TRUE);
    ps_end_utt(m_decoder);

    Segment current;
    int lastEnd = -1;
    std::string all;
    for (ps_seg_t *seg = ps_seg_iter(m_decoder); seg; seg = ps_seg_next(seg)) {
        const std::string word = baseWord(ps_seg_word(seg));
        int sf = 0;
        int ef = 0;
        ps_seg_frames(seg, &sf, &ef);
        if (isFillerWord(word))
            continue;
        if (!current.text.empty() && lastEnd >= 0 && sf - lastEnd >= kSegmentGapFrames) {
            out.segments.push_back(current);
            current = Segment{};
        }
        if (current.text.empty())
            current.start = sf * kFrameSeconds;
        current.text += (current.text.empty() ? "" : " ") + word;
        current.end = (ef + 1) * kFrameSeconds;
        lastEnd = ef;
        all += (all.empty() ? "" : " ") + word;
    }
    if (!current.text.empty())
        out.segments.push_back(current);
    out.text = all;
    return Outcome<Transcript>::ok(out);
}

} // namespace zubd
