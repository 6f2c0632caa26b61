#pragma once

#include "records/Timestamp.h"

#include <QString>

class VaultStore;

// The sample state every shot starts from.
namespace SampleState {

// The fixed moment of every shot: Monday 15 January 2024, 10:00 UTC.
Timestamp now();

// Points the data and application folders at `root` and writes the sample desktop entries there.
void prepareFolders(const QString& root);

// Fills `store` (built on an empty data folder) with the sample records and in-memory state.
void fill(VaultStore& store);

} // namespace SampleState
