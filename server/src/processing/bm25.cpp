/*
 * Ranks short texts against a query with Okapi BM25 over word stems, and compares two texts by
 * cosine similarity. The constructor counts stems per document and how many documents hold each
 * stem. search scores each document in turn and keeps the best. supportingNotes builds an index
 * over the candidate notes for one question and keeps only hits close to the best score.
 */
#include "server/src/processing/bm25.h"

#include "server/src/processing/text.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace zubd {

Bm25::Bm25(const std::vector<std::string> &documents, double k1, double b)
    : m_k1(k1)
    , m_b(b)
{
    double total = 0;
    for (const auto &d : documents) {
        Document doc;
        // Length is the stem count, so words that stem to nothing do not lengthen a document.
        for (auto &term : stems(d)) {
            doc.length += 1;
            doc.termCounts[std::move(term)] += 1;
        }
        // Each term counts once per document, however often it appears there.
        for (const auto &[term, count] : doc.termCounts)
            m_documentFrequency[term] += 1;
        total += doc.length;
        m_docs.push_back(std::move(doc));
    }
    m_averageLength = m_docs.empty() ? 0 : total / static_cast<double>(m_docs.size());
}

double Bm25::score(std::size_t document, const std::vector<std::string> &queryTerms) const
{
    const auto &doc = m_docs.at(document);
    // An empty document scores 0, so the average length is never divided into when it is 0.
    if (doc.length == 0)
        return 0;
    const double n = static_cast<double>(m_docs.size());
    double score = 0;
    std::unordered_set<std::string_view> seen;
    for (const auto &term : queryTerms) {
        // A repeated query term counts once.
        if (!seen.insert(term).second)
            continue;
        const auto counted = doc.termCounts.find(term);
        if (counted == doc.termCounts.end())
            continue;
        const double tf = counted->second;
        const double df = m_documentFrequency.at(term);
        // The 1 + inside the log keeps idf positive. With 10 documents and a term in 1 of them,
        // idf = log(1 + 9.5/1.5) ≈ 2.0.
        const double idf = std::log(1.0 + (n - df + 0.5) / (df + 0.5));
        // b blends in the length normalisation: a document twice the average length gets a larger
        // denominator and a lower score.
        const double norm = tf + m_k1 * (1 - m_b + m_b * doc.length / m_averageLength);
        score += idf * tf * (m_k1 + 1) / norm;
    }
    return score;
}

std::vector<Bm25::Hit> Bm25::search(const std::string &query, std::size_t limit) const
{
    // Each term once: a long question costs its length, not its length for every document.
    std::vector<std::string> terms;
    {
        std::unordered_set<std::string> seen;
        for (auto &term : stems(query))
            if (seen.insert(term).second)
                terms.push_back(std::move(term));
    }
    std::vector<Hit> hits;
    for (std::size_t i = 0; i < m_docs.size(); ++i) {
        const double s = score(i, terms);
        if (s > 0)
            hits.push_back(Hit{i, s});
    }
    // A stable sort keeps documents with equal scores in their original order.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) {
        return a.score > b.score;
    });
    if (hits.size() > limit)
        hits.resize(limit);
    return hits;
}

std::vector<NoteText> supportingNotes(const std::string &query, const std::vector<NoteText> &candidates,
                                      std::size_t limit, double ratio)
{
    std::vector<std::string> documents;
    for (const auto &n : candidates)
        documents.push_back(n.title + ". " + n.text);
    const Bm25 index(documents);
    const auto hits = index.search(query, limit);
    std::vector<NoteText> out;
    for (const auto &hit : hits)
        if (hit.score >= ratio * hits.front().score)
            out.push_back(candidates[hit.index]);
    return out;
}

double textSimilarity(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    // Either side empty gives 0 rather than a division by zero.
    if (a.empty() || b.empty())
        return 0;
    std::unordered_map<std::string, double> ca;
    std::unordered_map<std::string, double> cb;
    for (const auto &w : a)
        ca[w] += 1;
    for (const auto &w : b)
        cb[w] += 1;
    double dot = 0;
    double na = 0;
    double nb = 0;
    for (const auto &[w, v] : ca) {
        na += v * v;
        if (auto it = cb.find(w); it != cb.end())
            dot += v * it->second;
    }
    for (const auto &[w, v] : cb)
        nb += v * v;
    return dot / (std::sqrt(na) * std::sqrt(nb));
}

} // namespace zubd
