#include "sources/model/SourceTextBlockHeights.h"

#include <algorithm>

namespace tovan {

void SourceTextBlockHeights::replace(qsizetype first, qsizetype removed, qsizetype count)
{
    first = std::clamp<qsizetype>(first, 0, m_heights.size());
    removed = std::clamp<qsizetype>(removed, 0, m_heights.size() - first);
    m_heights.remove(first, removed);
    m_gaps.remove(first, removed);
    m_heights.insert(first, count, 0);
    m_gaps.insert(first, count, 0);
    const qsizetype size = m_heights.size();
    if (m_stale || m_tree.size() < first + 1 || (size - first) * 32 > size) {
        m_stale = true;
        return;
    }
    // A text filled in piece by piece changes only near its end: the tree's nodes up to `first`
    // cover paragraphs before it and stay; the nodes after are made again from a prefix and the
    // paragraphs after `first`, so each piece costs about its own paragraphs, not the whole text.
    m_tree.resize(first + 1);
    const qint64 before = prefix(first);
    QList<qint64> after(size - first + 1, 0); // gap + height of the paragraphs after `first`, summed
    for (qsizetype j = 1; j < after.size(); ++j)
        after[j] = after[j - 1] + m_heights.at(first + j - 1) + m_gaps.at(first + j - 1);
    m_tree.resize(size + 1);
    for (qsizetype i = first + 1; i <= size; ++i) {
        const qsizetype low = i - (i & -i);
        m_tree[i] = (low < first ? before - prefix(low) : 0) + after.at(i - first) - after.at(std::max(low, first) - first);
    }
}

void SourceTextBlockHeights::setHeight(qsizetype index, qint64 height)
{
    const qint64 change = height - m_heights.at(index);
    if (change == 0)
        return;
    m_heights[index] = height;
    if (m_stale)
        return;
    for (qsizetype i = index + 1; i <= m_tree.size() - 1; i += i & -i)
        m_tree[i] += change;
}

void SourceTextBlockHeights::setGap(qsizetype index, qint64 gap)
{
    const qint64 change = gap - m_gaps.at(index);
    if (change == 0)
        return;
    m_gaps[index] = gap;
    if (m_stale)
        return;
    for (qsizetype i = index + 1; i <= m_tree.size() - 1; i += i & -i)
        m_tree[i] += change;
}

void SourceTextBlockHeights::rebuild() const
{
    const qsizetype n = m_heights.size();
    m_tree.fill(0, n + 1);
    for (qsizetype i = 1; i <= n; ++i) {
        m_tree[i] += m_heights.at(i - 1) + m_gaps.at(i - 1);
        const qsizetype parent = i + (i & -i);
        if (parent <= n)
            m_tree[parent] += m_tree[i];
    }
    m_stale = false;
}

qint64 SourceTextBlockHeights::prefix(qsizetype count) const
{
    if (m_stale)
        rebuild();
    qint64 sum = 0;
    for (qsizetype i = count; i > 0; i -= i & -i)
        sum += m_tree.at(i);
    return sum;
}

qint64 SourceTextBlockHeights::top(qsizetype index) const { return prefix(index) + m_gaps.at(index); }

qint64 SourceTextBlockHeights::total() const { return prefix(m_heights.size()); }

qsizetype SourceTextBlockHeights::indexAt(qint64 y) const
{
    const qsizetype n = m_heights.size();
    if (n == 0)
        return -1;
    if (m_stale)
        rebuild();
    // The most paragraphs whose gaps and heights together stay at or above `y`.
    qsizetype at = 0;
    qint64 remaining = y;
    qsizetype step = 1;
    while (step * 2 <= n)
        step *= 2;
    for (; step > 0; step /= 2) {
        if (at + step <= n && m_tree.at(at + step) <= remaining) {
            at += step;
            remaining -= m_tree.at(at);
        }
    }
    return std::clamp<qsizetype>(at, 0, n - 1);
}

} // namespace tovan
