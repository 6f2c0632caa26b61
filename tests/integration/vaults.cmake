# Folder vaults: quietkeep-diskimage, FolderVaultService and the store's vault operations against real gocryptfs
# volumes in each test's private runtime folder. The programs skip (77) where /dev/fuse cannot be opened; a
# cleanup step unmounts whatever a crashed program left mounted.
add_test(NAME vaults_unmount_leftovers COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/harness/vaults-unmount.sh)
set_tests_properties(vaults_unmount_leftovers PROPERTIES FIXTURES_CLEANUP vault_mounts LABELS "integration;vaults")

qk_add_test(tst_diskimage_tool
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/integration/vaults/tst_diskimage_tool.cpp
    FIXTURES vault_mounts LABELS integration vaults TIMEOUT 180)
add_dependencies(tst_diskimage_tool quietkeep-diskimage)

qk_add_test(tst_folder_vault_volumes
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/integration/vaults/tst_folder_vault_volumes.cpp
    FIXTURES vault_mounts LABELS integration vaults TIMEOUT 120)
add_dependencies(tst_folder_vault_volumes quietkeep-diskimage)

qk_add_test(tst_vault_store_vaults
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/integration/vaults/tst_vault_store_vaults.cpp
    FIXTURES vault_mounts LABELS integration vaults TIMEOUT 180
    WRAPPER ${CMAKE_CURRENT_SOURCE_DIR}/harness/pam-env.sh)
add_dependencies(tst_vault_store_vaults quietkeep-diskimage)
