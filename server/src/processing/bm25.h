#pragma once

#include "server/src/storage/storedrecords.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace zubd {

// Okapi BM25 over the stems of a small set of documents, built per question: a user's notes
// fit easily in memory and change between questions.
class Bm25
{
public:
    explicit Bm25(const std::vector<std::string> &documents, double k1 = 1.2, double b = 0.75);

    struct Hit
    {
        std::size_t index;
        double score;
    };
    // Documents with a positive score, best first, at most `limit`.
    [[nodiscard]] std::vector<Hit> search(const std::string &query, std::size_t limit) const;
    [[nodiscard]] double score(std::size_t document, const std::vector<std::string> &queryTerms) const;

private:
    struct Document
    {
        std::unordered_map<std::string, double> termCounts;
        double length = 0;
    };
    std::vector<Document> m_docs;
    // Documents holding each term.
    std::unordered_map<std::string, double> m_documentFrequency;
    double m_averageLength = 0;
    double m_k1;
    double m_b;
};

// A note scoring below this share of the best one does not support the answer: it matched a
// word of the question in passing. Measured on the labelled questions of the server tests:
// every answering note is kept and every other dropped from 0.30 to 0.80; below, notes that
// share one common word creep in, above, the second of two equal answers goes. The middle
// leaves room both ways.
inline constexpr double kSupportRatio = 0.5;

// The candidates that support an answer to `query`, best first, at most `limit`: ranked by
// BM25 over their titles and texts among themselves, and cut at `ratio` of the best score.
std::vector<NoteText> supportingNotes(const std::string &query, const std::vector<NoteText> &candidates,
                                      std::size_t limit, double ratio = kSupportRatio);

// Cosine similarity of the content-word count vectors of two texts, in [0, 1].
double textSimilarity(const std::vector<std::string> &a, const std::vector<std::string> &b);

} // namespace zubd
