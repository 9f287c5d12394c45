// What the statements share with the units inside the formatted-record
// engine: splitting a stream into records, and ending a read statement with
// a condition. Internal to formatted_io and its tests.
#pragma once

#ifndef VARNELO_FORMATTED_IO_INTERNALS
#error "unit_support.hpp is internal to formatted_io: include formatted_io/formatted_io.hpp"
#endif

#include <cstdio>
#include <string>
#include <string_view>

#include "formatted_io/formatted_io.hpp"
#include "formatted_io/number_edit.hpp"

namespace varnelo::fio {

// Reads one record of `f`: LF, CR LF, a lone CR and CR ... CR LF all end a
// record; a last line without terminator is a record. Returns false when the
// stream is already at its end. Records longer than `maxRecord` keep their
// first `maxRecord` characters. On a stream that cannot seek, the extra
// carriage returns of a run not closed by a line feed end empty records
// that are owed to later calls through `pendingEmpty` (start it at 0).
bool read_line(std::FILE* f, std::string& record, int& pendingEmpty);
// The same for a single record of a stream that is not read further.
bool read_line(std::FILE* f, std::string& record);

// Why one attempt at a read statement met an error condition.
struct ReadFailure {
  std::string problem;  // for the diagnostic: "\"abc\" is not an integer"
  // The characters read did not suit the target (rather than a fault of the
  // format or of the program): a terminal asks for them again.
  bool unreadable = false;
  FieldStatus status = FieldStatus::ok;
  Kind target = Kind::int32;
  std::string field;  // the characters, without surrounding blanks
  std::size_t column = 0;  // where the failing value starts in its record (from 1); 0: not known

  void set_unreadable(FieldStatus s, Kind k, std::string_view f) {
    problem = field_problem(s, f);
    unreadable = true;
    status = s;
    target = k;
    field.assign(f);
  }
};

// After an attempt that met an error: true when the statement is to be read
// again, because the answer could not be read, the statement does not
// handle errors and the unit asked for the answer again.
bool read_again(Unit& unit, Handles handles, const ReadFailure& failure);

// Ends a read statement with a condition: noted on the unit, then returned
// when the statement handles it, fatal otherwise ("end of input" on the
// console). `column` is where the failing value starts (0: not known).
Outcome resolve_condition(Unit& unit, Outcome what, Handles handles, const std::string& problem,
                          std::size_t column = 0);

}  // namespace varnelo::fio
