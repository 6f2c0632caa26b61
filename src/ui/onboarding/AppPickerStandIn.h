#pragma once

class QDialog;
class QWidget;
class VaultStore;

// A minimal app picker until the shared one is available: the pickable apps, "Lock" and "Done". Window-modal on
// `parent`, opened with open(), deleted when closed.
QDialog* openAppPickerStandIn(VaultStore& store, QWidget* parent);
