#pragma once

#include <QtGlobal>
#include <bit>
#include <cstddef>
#include <utility>
#include <vector>

// A sequence of chunks with running sums. The chunk where a running sum passes a value (the
// chunk holding a byte offset, a character index), and the sums of every chunk before it, are
// found in logarithmic time; a chunk changed in place updates the sums in logarithmic time
// too. Chunks sit in leaves of a few dozen under a Fenwick tree of the leaves' sums, which is
// built again only when chunks come or go.
//
// `Chunk` gives its sums as `Chunk::Sum` (a value-initialised zero, + and -) from `sum()`.
template <typename Chunk>
class ChunkList {
public:
    using Sum = typename Chunk::Sum;
    // A chunk: where it is kept, its number in the list and the sums of all chunks before it.
    // A place holds until chunks come or go.
    struct Place {
        size_t leaf = 0;
        size_t index = 0;
        size_t ordinal = 0;
        Sum before{};
    };

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    Sum total() const { return sums; }

    // The first chunk with which `key` of the running sums exceeds `value`, or the last
    // chunk when none does. Not for an empty list.
    template <typename Key>
    Place find(qsizetype value, Key key) const
    {
        Node before;
        size_t leaf = descend(before, [&](const Node &node) { return key(node.sum) <= value; });
        if (leaf == leaves.size())
            return last();
        Place place{leaf, 0, before.count, before.sum};
        const std::vector<Chunk> &chunks = leaves[leaf].chunks;
        for (; place.index + 1 < chunks.size(); ++place.index, ++place.ordinal) {
            const Sum after = place.before + chunks[place.index].sum();
            if (key(after) > value)
                break;
            place.before = after;
        }
        return place;
    }

    // Chunk number `ordinal`, or the last one.
    Place at(size_t ordinal) const
    {
        if (ordinal + 1 >= count)
            return last();
        Node before;
        const size_t leaf = descend(before, [ordinal](const Node &node) { return node.count <= ordinal; });
        Place place{leaf, 0, before.count, before.sum};
        for (; place.ordinal < ordinal; ++place.index, ++place.ordinal)
            place.before = place.before + leaves[leaf].chunks[place.index].sum();
        return place;
    }

    Place first() const { return Place{}; }

    Place last() const
    {
        const size_t leaf = leaves.size() - 1;
        const Leaf &end = leaves[leaf];
        return Place{leaf, end.chunks.size() - 1, count - 1, sums - end.chunks.back().sum()};
    }

    // Moves to the next (previous) chunk; false, with the place unchanged, when there is none.
    bool next(Place &place) const
    {
        if (place.ordinal + 1 >= count)
            return false;
        place.before = place.before + (*this)[place].sum();
        if (++place.index == leaves[place.leaf].chunks.size()) {
            ++place.leaf;
            place.index = 0;
        }
        ++place.ordinal;
        return true;
    }

    bool previous(Place &place) const
    {
        if (place.ordinal == 0)
            return false;
        if (place.index == 0) {
            --place.leaf;
            place.index = leaves[place.leaf].chunks.size();
        }
        --place.index;
        --place.ordinal;
        place.before = place.before - (*this)[place].sum();
        return true;
    }

    const Chunk &operator[](const Place &place) const { return leaves[place.leaf].chunks[place.index]; }

    // The chunk at `place`, to change only in what its sums leave out.
    Chunk &unsummed(const Place &place) { return leaves[place.leaf].chunks[place.index]; }

    // Changes the chunk at `place` in place, through `change(Chunk &)`.
    template <typename Change>
    void change(const Place &place, Change change)
    {
        Chunk &chunk = leaves[place.leaf].chunks[place.index];
        const Sum old = chunk.sum();
        change(chunk);
        const Node delta{chunk.sum() - old, 0};
        leaves[place.leaf].node = leaves[place.leaf].node + delta;
        for (size_t i = place.leaf + 1; i <= leaves.size(); i += i & (~i + 1))
            tree[i] = tree[i] + delta;
        sums = sums + delta.sum;
    }

    // `removed` chunks from number `ordinal` on give way to `chunks`.
    void replace(size_t ordinal, size_t removed, std::vector<Chunk> chunks)
    {
        if (leaves.empty()) {
            leaves.push_back(Leaf{std::move(chunks), {}});
            settle(0, 1);
            return;
        }
        Place place = ordinal < count ? at(ordinal) : last();
        if (ordinal >= count)
            place.index = leaves[place.leaf].chunks.size();
        std::vector<Chunk> &host = leaves[place.leaf].chunks;
        if (removed == chunks.size() && place.index + removed <= host.size()) {
            // As many chunks as went, within one leaf: the tree only takes the difference.
            for (size_t i = 0; i < removed; ++i) {
                const Place one{place.leaf, place.index + i, place.ordinal + i, {}};
                change(one, [&chunks, i](Chunk &chunk) { chunk = std::move(chunks[i]); });
            }
            return;
        }
        // The chunks that go may reach over several leaves; the new ones join the first.
        size_t leaf = place.leaf;
        size_t from = place.index;
        size_t last_leaf = leaf;
        for (size_t left = removed; left > 0; ++leaf, from = 0) {
            std::vector<Chunk> &in = leaves[leaf].chunks;
            const size_t taken = std::min(left, in.size() - from);
            in.erase(in.begin() + static_cast<std::ptrdiff_t>(from),
                     in.begin() + static_cast<std::ptrdiff_t>(from + taken));
            left -= taken;
            last_leaf = leaf;
        }
        host.insert(host.begin() + static_cast<std::ptrdiff_t>(place.index), std::make_move_iterator(chunks.begin()),
                    std::make_move_iterator(chunks.end()));
        settle(place.leaf, last_leaf + 1);
    }

private:
    static constexpr size_t leaf_size = 64;

    struct Node {
        Sum sum{};
        size_t count = 0;
        Node operator+(const Node &other) const { return Node{sum + other.sum, count + other.count}; }
    };
    struct Leaf {
        std::vector<Chunk> chunks;
        Node node;
    };

    // The number of whole leaves whose running sums keep `below` true, and their sums.
    template <typename Below>
    size_t descend(Node &before, Below below) const
    {
        size_t at = 0;
        for (size_t step = std::bit_floor(leaves.size()); step > 0; step >>= 1) {
            if (at + step > leaves.size())
                continue;
            const Node next = before + tree[at + step];
            if (below(next)) {
                at += step;
                before = next;
            }
        }
        return at;
    }

    // Leaves [from, to) changed: their sums are counted again, leaves grown too big are split,
    // small neighbours joined and empty ones dropped, and the tree is built again.
    void settle(size_t from, size_t to)
    {
        std::vector<Leaf> kept;
        kept.reserve(leaves.size() + 1);
        for (size_t i = 0; i < leaves.size(); ++i) {
            Leaf &leaf = leaves[i];
            if (i >= from && i < to) {
                leaf.node = Node{};
                for (const Chunk &chunk : leaf.chunks)
                    leaf.node = leaf.node + Node{chunk.sum(), 1};
            }
            if (leaf.chunks.empty())
                continue;
            if (!kept.empty() && kept.back().chunks.size() + leaf.chunks.size() <= leaf_size
                && (kept.back().chunks.size() < leaf_size / 4 || leaf.chunks.size() < leaf_size / 4)) {
                Leaf &joined = kept.back();
                joined.chunks.insert(joined.chunks.end(), std::make_move_iterator(leaf.chunks.begin()),
                                     std::make_move_iterator(leaf.chunks.end()));
                joined.node = joined.node + leaf.node;
                continue;
            }
            if (leaf.chunks.size() <= 2 * leaf_size) {
                kept.push_back(std::move(leaf));
                continue;
            }
            for (size_t start = 0; start < leaf.chunks.size(); start += leaf_size) {
                Leaf part;
                const size_t end = std::min(start + leaf_size, leaf.chunks.size());
                part.chunks.assign(std::make_move_iterator(leaf.chunks.begin() + static_cast<std::ptrdiff_t>(start)),
                                   std::make_move_iterator(leaf.chunks.begin() + static_cast<std::ptrdiff_t>(end)));
                for (const Chunk &chunk : part.chunks)
                    part.node = part.node + Node{chunk.sum(), 1};
                kept.push_back(std::move(part));
            }
        }
        leaves = std::move(kept);
        tree.assign(leaves.size() + 1, Node{});
        Node all;
        for (size_t i = 1; i <= leaves.size(); ++i) {
            tree[i] = tree[i] + leaves[i - 1].node;
            all = all + leaves[i - 1].node;
            const size_t parent = i + (i & (~i + 1));
            if (parent <= leaves.size())
                tree[parent] = tree[parent] + tree[i];
        }
        sums = all.sum;
        count = all.count;
    }

    std::vector<Leaf> leaves;
    std::vector<Node> tree; // Fenwick, from 1
    Sum sums{};
    size_t count = 0;
};
