/*
 * Writes a survey_place as one byte record and reads it back. Both directions pass through
 * each_field, which takes the writing or reading step as callbacks, so the single fields keep one
 * order. The two lists follow, each after its count.
 */
#include "hueprep/select/place_bytes.h"

#include "hueprep/base/byte_record.h"

namespace hueprep {
namespace {

// A unit: one of the readers' words, "line" or "row".
void put_unit(byte_writer& out, const char* unit) { out.put(std::string_view(unit)); }
// The unit is a bare pointer, so it is set to a literal, which outlives the bytes read. Any word
// but "row" gives "line".
void get_unit(byte_reader& in, const char*& unit) {
  std::string_view word;
  in.get(word);
  unit = word == "row" ? "row" : "line";
}

// Each field in one order, for writing and for reading.
void each_field(auto& place, auto put_unit, auto put_all) {
  auto& o = place.outcome;
  auto& w = place.join.waiting;
  // This order is the record's layout: a field added here is both written and read.
  put_all(place.counts.read, place.counts.selected, o.status, o.stopped_early, o.bad_lines,
          o.first_bad_line, o.bad_line_reason, o.mode_by_default, o.reason, o.empty, o.notice,
          o.catalogue, o.catalogues_with_bad_lines, place.join.stored, place.join.ended,
          place.join.any_bad, place.join.last_bad_catalogue, w.run, w.from, w.catalogue, w.mode,
          w.table, place.units_before, place.last);
  put_unit(o.unit);
  put_unit(w.unit);
}

}  // namespace

std::string place_bytes(const survey_place& place) {
  byte_writer out;
  // The comma fold runs left to right, which keeps the fields in the order listed.
  each_field(
      place, [&](const char* unit) { put_unit(out, unit); },
      [&](const auto&... fields) { (out.put(fields), ...); });
  out.put(static_cast<std::uint64_t>(place.outcome.empty_catalogues.size()));
  for (const std::size_t c : place.outcome.empty_catalogues) out.put(c);
  out.put(static_cast<std::uint64_t>(place.outcome.notices.size()));
  for (const auto& [c, notice] : place.outcome.notices) {
    out.put(c);
    out.put(notice);
  }
  return std::move(out.bytes);
}

bool place_from_bytes(const std::string& bytes, survey_place& place) {
  byte_reader in(bytes);
  each_field(
      place, [&](const char*& unit) { get_unit(in, unit); },
      [&](auto&... fields) { (in.get(fields), ...); });
  std::uint64_t count = 0;
  in.get(count);
  // What the place held before is replaced, not added to.
  place.outcome.empty_catalogues.clear();
  for (std::uint64_t k = 0; k < count && in.ok(); ++k) {
    std::size_t c = 0;
    in.get(c);
    place.outcome.empty_catalogues.push_back(c);
  }
  in.get(count);
  place.outcome.notices.clear();
  for (std::uint64_t k = 0; k < count && in.ok(); ++k) {
    std::size_t c = 0;
    std::string notice;
    in.get(c);
    in.get(notice);
    place.outcome.notices.emplace_back(c, std::move(notice));
  }
  // By now the place is overwritten, even when the answer is false.
  return in.whole();
}

}  // namespace hueprep
