# The guard's auto-lock triggers and window-close sweep: the session signals of dbusmock services on private buses
# (tests/harness/triggers-session.sh), real sealed items, real gocryptfs vaults (the
# programs skip where /dev/fuse cannot be opened) and real processes holding files open.
qk_add_test(tst_guard_triggers
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/integration/tst_guard_triggers.cpp
    WRAPPER ${CMAKE_CURRENT_SOURCE_DIR}/harness/triggers-session.sh
    FIXTURES vault_mounts LABELS integration vaults TIMEOUT 180)
add_dependencies(tst_guard_triggers quietkeep-diskimage)

qk_add_test(tst_guard_sweep
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/integration/tst_guard_sweep.cpp
    WRAPPER ${CMAKE_CURRENT_SOURCE_DIR}/harness/triggers-session.sh
    FIXTURES vault_mounts LABELS integration vaults TIMEOUT 180)
add_dependencies(tst_guard_sweep quietkeep-diskimage)
