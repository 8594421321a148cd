/*
 * Writes a file's check report for scripts, as JSON members or as one CSV field.
 */
#include "export/check_values.h"

#include "export/json_text.h"

namespace kav {

void append_check_members(std::string& out, const CheckReport* report) {
  // An unchecked file gets both members as null.
  if (!report) {
    out += "\"check\":null,\"problems\":null";
    return;
  }
  out += "\"check\":\"";
  out += check_status_name(report->status);
  out += "\",\"problems\":[";
  bool first = true;
  for (const CheckProblem& p : report->problems) {
    if (!first) out.push_back(',');
    first = false;
    out += "{\"kind\":";
    // Kind and detail are escaped as JSON strings; the numbers are written bare.
    append_json_string(out, p.kind);
    out += ",\"offset\":" + std::to_string(p.offset);
    out += ",\"frame\":" + std::to_string(p.frame);
    out += ",\"ms\":" + std::to_string(p.ms);
    out += ",\"bytes\":" + std::to_string(p.bytes);
    out += ",\"detail\":";
    append_json_string(out, p.detail);
    out.push_back('}');
  }
  out.push_back(']');
}

std::string problems_field(const CheckReport* report) {
  std::string field;
  // An unchecked file and a file with no problems both give "".
  if (!report) return field;
  for (const CheckProblem& p : report->problems) {
    if (!field.empty()) field += "; ";
    field += p.kind;
    field += '@';
    field += std::to_string(p.offset);
  }
  return field;
}

}  // namespace kav
