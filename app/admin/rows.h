#pragma once

// The rows of a live list, kept in the list's order and changed one document at a
// time, so that a delivery of a live query costs what it changed, not what the list
// holds.

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace app::admin {

// `Key` orders the rows (ascending under `Less`); each row is found again by its
// document id through the key it was put in with.
template <class Row, class Key, class Less = std::less<Key>>
class OrderedRows {
public:
    using KeyOf = Key (*)(const Row&);

    explicit OrderedRows(KeyOf keyOf) : keyOf_(keyOf) {}

    [[nodiscard]] const std::vector<Row>& rows() const { return rows_; }
    [[nodiscard]] std::size_t size() const { return rows_.size(); }
    [[nodiscard]] bool empty() const { return rows_.empty(); }
    [[nodiscard]] bool contains(const std::string& id) const { return keys_.count(id) != 0; }

    // Puts the row where the order wants it, in place of the row with the same id.
    void put(Row row) {
        erase(row.id);
        Key key = keyOf_(row);
        const auto at =
            std::lower_bound(rows_.begin(), rows_.end(), key, [this](const Row& r, const Key& k) { return less_(keyOf_(r), k); });
        keys_.emplace(row.id, key);
        rows_.insert(at, std::move(row));
    }

    void erase(const std::string& id) {
        const auto found = keys_.find(id);
        if (found == keys_.end()) return;
        const auto at =
            std::lower_bound(rows_.begin(), rows_.end(), found->second, [this](const Row& r, const Key& k) { return less_(keyOf_(r), k); });
        if (at != rows_.end() && at->id == id) rows_.erase(at);
        keys_.erase(found);
    }

    void clear() {
        rows_.clear();
        keys_.clear();
    }

private:
    KeyOf keyOf_;
    Less less_;
    std::vector<Row> rows_;
    std::unordered_map<std::string, Key> keys_;
};

}  // namespace app::admin
