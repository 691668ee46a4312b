#pragma once

#include "Mermaid/Flowchart/FlowchartModel.h"

#include <QHash>
#include <QString>

#include <optional>

// A parsed state diagram: a flowchart whose nodes are states, pseudo-states and notes, whose
// edges are transitions and whose subgraphs are composite states, together with the record of
// the transitions that were written on a composite state and moved to a state inside it. Plain
// values.
namespace mermaid {

// The composites a moved transition was declared to start from and to end at; each absent when
// that end was an ordinary state.
struct StateCompositeEnds {
    std::optional<QString> fromComposite;
    std::optional<QString> toComposite;

    friend bool operator==(const StateCompositeEnds &, const StateCompositeEnds &) = default;
};

struct StateDiagram {
    FlowchartAST flowchart;
    // By the moved edge's index in flowchart.edges: the index, unlike the two ends, tells apart
    // an edge moved onto a state from one written to that state directly.
    QHash<int, StateCompositeEnds> compositeEnds;
};

} // namespace mermaid
