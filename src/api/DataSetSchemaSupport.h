#pragma once

namespace ty3 {

/// Hands the data-set layer what it needs from the system: the placeholder rule (":SQLTRUE",
/// ":SQLFALSE") in the dialect of each data set's own connection, the column types and keys of
/// the schema declaration, the engines' value forms and BEGIN IMMEDIATE writes (ty3::Transaction).
/// Call once at start-up before any data set opens; calling it again does nothing. The refresh
/// and lookup modules call it when they are created.
void installDataSetSupport();

} // namespace ty3
