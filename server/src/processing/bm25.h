#pragma once

#include <string>
#include <vector>

namespace zubd {

// Okapi BM25 over a small set of documents, built per question: a user's notes fit easily
// in memory and change between questions.
class Bm25 {
public:
    explicit Bm25(const std::vector<std::string> &documents, double k1 = 1.2, double b = 0.75);

    struct Hit {
        std::size_t index;
        double score;
    };
    // Documents with a positive score, best first, at most `limit`.
    [[nodiscard]] std::vector<Hit> search(const std::string &query, std::size_t limit) const;
    [[nodiscard]] double score(std::size_t document, const std::vector<std::string> &queryTerms) const;

private:
    std::vector<std::vector<std::string>> m_docs;
    std::vector<std::string> m_vocabulary;
    double m_averageLength = 0;
    double m_k1;
    double m_b;
};

// Cosine similarity of the content-word count vectors of two texts, in [0, 1].
double textSimilarity(const std::vector<std::string> &a, const std::vector<std::string> &b);

} // namespace zubd
