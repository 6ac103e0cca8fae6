# The diagnosis fixtures (Windows tree): DLLs and programs of the tests'
# own in a small tree under dx/, and launchers stamped for them, each with a
# lib path that lacks exactly the pieces its test row names:
#   dx/new/libdxleaf-1.dll   the current leaf (dx_leaf_value, dx_leaf_new)
#   dx/old/libdxleaf-1.dll   an older leaf of the same name, without dx_leaf_new
#   dx/w32/libdxleaf-1.dll   a 32-bit leaf (i686-w64-mingw32-gcc)
#   dx/mid/libdxmid-1.dll    imports the leaf
#   dx/init/libdxinit-1.dll  its initialisation fails
#   dx/loop/libdxleaf-1.dll  a copy of libdxmid-1.dll: it imports itself
#   dx/bin/.libs/dx_leaf.exe, dx_deep.exe, dx_newfn.exe, dx_init.exe
#   dx/bin/.libs/dx_sys.exe  imports version.dll, a DLL of the system's
set(dx "${CMAKE_CURRENT_BINARY_DIR}/dx")
set(dx_src "${CMAKE_CURRENT_SOURCE_DIR}/diagnose")

function(dx_dll target dir name source)
  add_library(${target} SHARED "${dx_src}/${source}")
  set_target_properties(${target} PROPERTIES PREFIX "lib" OUTPUT_NAME "${name}"
      RUNTIME_OUTPUT_DIRECTORY "${dx}/${dir}" ARCHIVE_OUTPUT_DIRECTORY "${dx}/${dir}/lib")
  target_link_options(${target} PRIVATE -static-libgcc)
endfunction()
dx_dll(dxl_leaf_new new dxleaf-1 dx_leaf.c)
target_compile_definitions(dxl_leaf_new PRIVATE DX_LEAF_NEW)
dx_dll(dxl_leaf_old old dxleaf-1 dx_leaf.c)
dx_dll(dxl_mid mid dxmid-1 dx_mid.c)
target_link_libraries(dxl_mid PRIVATE dxl_leaf_new)
dx_dll(dxl_init init dxinit-1 dx_init.c)

foreach(prog leaf:dx_leaf_value:dxl_leaf_new deep:dx_mid_value:dxl_mid
             newfn:dx_leaf_new:dxl_leaf_new init:dx_init_value:dxl_init)
  string(REPLACE ":" ";" prog "${prog}")
  list(GET prog 0 name)
  list(GET prog 1 calls)
  list(GET prog 2 lib)
  add_executable(dx_${name} "${dx_src}/dx_prog.c")
  target_compile_definitions(dx_${name} PRIVATE DX_CALLS=${calls})
  target_link_libraries(dx_${name} PRIVATE ${lib})
  target_link_options(dx_${name} PRIVATE -static-libgcc)
  set_target_properties(dx_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${dx}/bin/.libs")
endforeach()

add_executable(dx_sys "${dx_src}/dx_sys.c")
target_link_libraries(dx_sys PRIVATE version)
target_link_options(dx_sys PRIVATE -static-libgcc)
set_target_properties(dx_sys PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${dx}/bin/.libs")

# The 32-bit leaf needs the 32-bit compiler; without it the test of that row
# says what is missing, and the others run.
find_program(SK_I686_CC i686-w64-mingw32-gcc)
set(dx_outputs "")
if(SK_I686_CC)
  add_custom_command(OUTPUT "${dx}/w32/libdxleaf-1.dll"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${dx}/w32"
      COMMAND "${SK_I686_CC}" -shared -Os -s -o "${dx}/w32/libdxleaf-1.dll" "${dx_src}/dx_leaf.c"
      DEPENDS "${dx_src}/dx_leaf.c" VERBATIM)
  list(APPEND dx_outputs "${dx}/w32/libdxleaf-1.dll")
endif()

add_custom_command(OUTPUT "${dx}/loop/libdxleaf-1.dll"
    COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:dxl_mid>" "${dx}/loop/libdxleaf-1.dll"
    DEPENDS dxl_mid VERBATIM)
list(APPEND dx_outputs "${dx}/loop/libdxleaf-1.dll")

# launcher:program:lib-path dirs under dx/ (comma-separated)
set(dx_launchers
    leaf_none:dx_leaf:mid          # the leaf missing from the lib path
    deep_no_leaf:dx_deep:mid       # the leaf missing two levels down
    deep_no_mid:dx_deep:init       # libdxmid-1.dll in the tree, not on the path
    newfn_old:dx_newfn:old         # an older leaf, without dx_leaf_new
    leaf_w32:dx_leaf:w32           # a 32-bit leaf, and no other
    leaf_w32_new:dx_leaf:w32,new   # a 32-bit leaf first, the right one after it
    init_fails:dx_init:init        # a DLL whose initialisation fails
    deep_loop:dx_deep:mid,loop     # a DLL that imports itself, without the entry points
    leaf_ok:dx_leaf:new            # everything there
    sys_ok:dx_sys:new)             # a DLL of the system's only
foreach(row IN LISTS dx_launchers)
  string(REPLACE ":" ";" row "${row}")
  list(GET row 0 launcher)
  list(GET row 1 prog)
  list(GET row 2 dirs)
  string(REPLACE "," ";" dirs "${dirs}")
  set(args "")
  foreach(d IN LISTS dirs)
    list(APPEND args --lib-path-dir "${dx}/${d}")
  endforeach()
  set(out "${dx}/bin/${launcher}.exe")
  add_custom_command(OUTPUT "${out}"
      COMMAND "${SK_HOST_STAMP}" --platform windows --template "$<TARGET_FILE:sk_launcher_template>"
              --target ${prog}.exe --lib-path-var PATH ${args} -o "${out}"
      DEPENDS sk_launcher_host sk_launcher_template VERBATIM)
  list(APPEND dx_outputs "${out}")
endforeach()
add_custom_target(sk_dx_fixtures ALL DEPENDS ${dx_outputs})
add_dependencies(sk_dx_fixtures dxl_leaf_new dxl_leaf_old dxl_mid dxl_init dx_leaf dx_deep dx_newfn
    dx_init dx_sys)
