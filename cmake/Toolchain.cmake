# Compiler cache, linker, warnings and sanitizers shared by every target.

find_program(QUORVEL_CCACHE ccache)
if(QUORVEL_CCACHE)
    # Precompiled headers need these sloppiness settings to be cached at all.
    set(CMAKE_CXX_COMPILER_LAUNCHER
        env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${QUORVEL_CCACHE})
endif()

find_program(QUORVEL_MOLD mold)
if(QUORVEL_MOLD)
    add_link_options(-fuse-ld=mold)
endif()

add_compile_options(-Wall -Wextra -Wpedantic)

# Unity builds: each target's sources are compiled a batch at a time as one translation
# unit, so the Qt, standard and test-framework headers are parsed once a batch instead of
# once a file. A source whose file-local names clash with another's in its batch is kept
# out of the batches with quorvel_own_unit().
option(QUORVEL_UNITY "Compile sources in batches (unity build)" ON)
set(CMAKE_UNITY_BUILD ${QUORVEL_UNITY})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)

if(QUORVEL_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "QUORVEL_FUZZ needs clang (CXX=clang++-14), which brings libFuzzer")
    endif()
    # Every module is instrumented for coverage; the fuzz targets link libFuzzer itself.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined,float-cast-overflow)
    add_link_options(-fsanitize=address,undefined,float-cast-overflow)
elseif(QUORVEL_SANITIZE)
    # Line tables are all that the sanitizers' stack traces need; full debug information
    # doubles the size of every object file and much of the compile and link time. The
    # undefined group leaves out a float converted to an integer that cannot hold it.
    add_compile_options(-g1 -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined,float-cast-overflow)
    add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

# Qt headers that nearly every Qt source includes, precompiled once per target.
set(QUORVEL_QT_PCH <QtCore/QString> <QtCore/QStringList> <QtCore/QByteArray> <QtCore/QList>
    <QtCore/QHash> <QtCore/QObject> <QtCore/QDateTime> <QtCore/QJsonObject> <QtCore/QJsonArray>
    <QtCore/QJsonDocument> <QtCore/QFile> <QtCore/QDir> <QtCore/QFileInfo> <QtCore/QRegularExpression>
    <optional> <variant> <vector> <string> <memory> <functional>)

# Module layering: each module sees only the headers of the modules it may use. Its
# include root is a folder of the build tree that holds one link, <Module> → src/<Module>,
# so "QuorvelCore/Git/GitInspector.h" is found only by code that links QuorvelCore, and an
# upward include fails to build (tests/Layering.cmake proves it).

# Gives `target` the include root of the module in src/<module>; `scope` is PUBLIC or INTERFACE.
function(quorvel_include_root target module scope)
    set(root ${PROJECT_BINARY_DIR}/include/${module})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${module} ${root}/${module} SYMBOLIC)
    target_include_directories(${target} ${scope} ${root})
endfunction()

# A module library made of every source below its folder; headers are included as
# "Module/Area/Type.h". Until a module has sources it is an interface target.
#   quorvel_module(Name [QT] [MODULES module...] [PARTS Module/Folder...] [LIBS lib...])
#   QT: precompile the common Qt headers. MODULES: modules it may use whole. PARTS: single
#   folders of a module it may use (only their headers are seen; the module's library is
#   linked). LIBS: other libraries.
function(quorvel_module name)
    cmake_parse_arguments(ARG "QT" "" "MODULES;PARTS;LIBS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(sources)
        add_library(${name} STATIC ${sources})
        set(scope PUBLIC)
        if(ARG_QT)
            target_precompile_headers(${name} PRIVATE ${QUORVEL_QT_PCH})
        endif()
    else()
        add_library(${name} INTERFACE)
        set(scope INTERFACE)
    endif()
    quorvel_include_root(${name} ${name} ${scope})
    target_link_libraries(${name} ${scope} ${ARG_MODULES} ${ARG_LIBS})
    foreach(part IN LISTS ARG_PARTS)
        string(REGEX MATCH "^[^/]+" module ${part})
        set(root ${PROJECT_BINARY_DIR}/include/${name}-parts)
        get_filename_component(parent ${root}/${part} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${part} ${root}/${part} SYMBOLIC)
        target_include_directories(${name} ${scope} ${root})
        target_link_libraries(${name} ${scope} $<LINK_ONLY:${module}>)
    endforeach()
endfunction()
