// One variable's walk over its values: a range's counter, a list's reader or
// a table's rows, with the number of values left.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <limits>
#include <string_view>

#include "core/internal/counter.h"
#include "core/lengths.h"
#include "core/request.h"

namespace plenwick::internal {

// One variable's walk over its values.
class Cursor {
 public:
  explicit Cursor(const Variable& v)
      : is_list_(v.kind != Variable::Kind::Range),
        streamed_(v.kind == Variable::Kind::List && v.values.streamed()),
        table_(v.kind == Variable::Kind::Column ? v.table.get() : nullptr),
        column_(v.column),
        count_(ValueCount(v)),
        start_(is_list_ ? Variable::Numbers(u"", 0, 0) : v),
        counter_(start_),
        list_(&v.values),
        reader_(v.values) {
    if (table_ != nullptr) {
      // The first column moves the table to its first row; the others,
      // made after it, read that row.
      if (column_ == 0) {
        table_->Restart();
        empty_ = !table_->HasNext();
        if (!empty_) table_->Next();
      } else {
        empty_ = !table_->AtRow();
      }
      value_ = empty_ ? std::string_view() : table_->Field(column_);
    } else if (is_list_) {
      empty_ = !reader_.HasNext();
      if (!empty_) value_ = reader_.Next();
    } else {
      empty_ = count_ == 0;
    }
  }

  bool empty() const { return empty_; }
  // Whether it is a table's column that moves with the first (Step and Reset
  // read the table's current row; HasNext is false).
  bool follows() const { return table_ != nullptr && column_ != 0; }
  bool HasNext() {
    if (table_ != nullptr) return column_ == 0 && table_->HasNext();
    if (streamed_) return reader_.HasNext();
    return index_ + 1 < count_;
  }
  uint64_t index() const { return index_; }
  uint64_t count() const { return count_; }
  uint64_t left() const { return count_ - 1 - index_; }
  // Leading units the last step kept.
  size_t kept() const { return is_list_ ? 0 : counter_.kept(); }
  // The range's counter; nullptr for a list.
  Counter* range() { return is_list_ ? nullptr : &counter_; }
  // A streamed list's reader, for taking lines in bulk; nullptr otherwise.
  ValueList::Reader* lines() { return streamed_ ? &reader_ : nullptr; }
  // A streamed table's walk, for taking rows in bulk; nullptr otherwise.
  Table* rows() { return table_ != nullptr && table_->streamed() ? table_ : nullptr; }
  // A table's column: which one.
  size_t column() const { return column_; }
  // After `count` values were taken through lines() or rows().
  void Took(uint64_t count) {
    index_ += count;
    value_ = table_ != nullptr ? table_->Field(column_) : reader_.Current();
  }
  void Skip(uint64_t n) { index_ += n; }

  std::string_view text() const {
    if (!is_list_) return std::string_view(counter_.data(), counter_.size());
    return streamed_ ? reader_.Current() : value_;
  }

  // Both return how many trailing units changed, or kResized.
  int Step() {
    ++index_;
    if (!is_list_) return counter_.Step();
    if (table_ != nullptr) {
      if (column_ == 0) table_->Next();
      return Moved(table_->Field(column_));
    }
    return Moved(reader_.Next());
  }
  int Reset() {
    index_ = 0;
    if (!is_list_) {
      const size_t before = counter_.size();
      counter_ = start_;
      return counter_.size() == before ? static_cast<int>(before) : kResized;
    }
    assert(!streamed_);
    if (table_ != nullptr) {
      if (column_ == 0) {
        table_->Restart();
        table_->Next();
      }
      return Moved(table_->Field(column_));
    }
    reader_ = ValueList::Reader(*list_);
    return Moved(reader_.Next());
  }

 private:
  int Moved(std::string_view value) {
    const bool same = value.size() == value_.size();
    value_ = value;
    return same ? static_cast<int>(std::min<size_t>(value.size(), std::numeric_limits<int>::max())) : kResized;
  }

  bool is_list_;   // a list or a table's column
  bool streamed_;  // a streamed list
  Table* table_;
  size_t column_;
  uint64_t count_;
  Counter start_;
  Counter counter_;
  const ValueList* list_;
  ValueList::Reader reader_;
  std::string_view value_;  // a list's current value
  uint64_t index_ = 0;
  bool empty_ = false;
};

}  // namespace plenwick::internal
