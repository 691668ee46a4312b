# Proof that the build enforces the module layering: each probe is one source that
# includes one header, built with exactly the include roots its module's own sources
# get. A refused include must fail because the header is not found; an allowed one must
# build. The probes are built by the tests, not by the normal build.

# The probe target and its test; `expected` is "refused" or "allowed".
function(quorvel_layering_probe module include expected)
    string(REGEX REPLACE "[<>\"]" "" header "${include}")
    if(include MATCHES "^\"" AND NOT EXISTS ${PROJECT_SOURCE_DIR}/src/${header})
        message(FATAL_ERROR "Layering probe of ${module}: ${header} does not exist")
    endif()
    string(MAKE_C_IDENTIFIER "${header}" headerId)
    set(id ${module}_${headerId})
    set(source ${CMAKE_CURRENT_BINARY_DIR}/layering/${id}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "#include ${include}\n")
    add_library(layering-${id} OBJECT EXCLUDE_FROM_ALL ${source})
    target_link_libraries(layering-${id} PRIVATE ${module})
    set_target_properties(layering-${id} PROPERTIES AUTOMOC OFF UNITY_BUILD OFF)
    set(name Layering.${module}_${expected}_${headerId})
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target layering-${id})
    # Probes share the build folder, so they build one at a time.
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK layering-build)
    if(expected STREQUAL "refused")
        set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${header}: No such file or directory")
    endif()
endfunction()

quorvel_layering_probe(QuorvelShared "\"QuorvelCore/Library/LibraryStorage.h\"" refused)
quorvel_layering_probe(QuorvelShared "<QNetworkAccessManager>" refused)
quorvel_layering_probe(QuorvelShared "\"QuorvelShared/Foundation/TextRules.h\"" allowed)
quorvel_layering_probe(MermaidLayered "<QString>" refused)
quorvel_layering_probe(MermaidLayered "\"QuorvelShared/Foundation/TextRules.h\"" refused)
quorvel_layering_probe(MermaidLayered "\"MermaidLayered/Graph/Graph.h\"" allowed)
quorvel_layering_probe(QuorvelCore "\"Quorvel/Shell/MainWindow.h\"" refused)
quorvel_layering_probe(QuorvelCore "<QWidget>" refused)
quorvel_layering_probe(QuorvelCore "\"QuorvelShared/Markdown/PlainText.h\"" allowed)
quorvel_layering_probe(Mermaid "\"QuorvelShared/Markdown/PlainText.h\"" refused)
quorvel_layering_probe(Mermaid "\"QuorvelCore/Library/LibraryStorage.h\"" refused)
quorvel_layering_probe(Mermaid "\"QuorvelShared/Foundation/TextRules.h\"" allowed)
