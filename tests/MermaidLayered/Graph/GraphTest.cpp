/*
 * Pins down the behaviour of the generic graph container: identity of nodes and edges, listing
 * order, label sharing, parent links and access by index. Most tests build a small graph, change
 * it and compare whole listings, so insertion order is part of what is promised. The last test
 * drives the graph with random operations next to plain vectors and requires both to agree. Labels
 * are shared pointers, which lets tests compare them by address to see whether a label was passed
 * on or replaced.
 */
#include "MermaidLayered/Graph/Graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <tuple>

using namespace mermaid::layered;

namespace {

// A label with one number, enough to tell which label an edge or node ended up with.
struct Label {
    int value = 0;
};
using TestGraph = Graph<Label, Label>;

std::shared_ptr<Label> label(int value)
{
    return std::make_shared<Label>(Label{value});
}

TestGraph directedMulti()
{
    return TestGraph(GraphOptions{.directed = true, .multigraph = true, .compound = false});
}

TestGraph compound()
{
    return TestGraph(GraphOptions{.directed = true, .multigraph = true, .compound = true});
}

std::vector<std::string> names(std::initializer_list<const char *> list)
{
    return {list.begin(), list.end()};
}

} // namespace

TEST(GraphTest, EdgeIdDescriptionEqualityAndReversal)
{
    EXPECT_EQ((EdgeId{"a", "b", std::nullopt}).description(), "a -> b");
    EXPECT_EQ((EdgeId{"a", "b", "x"}).description(), "a -> b [x]");
    // An absent name and an empty name are two different identities, so both edges can exist side
    // by side. The hash check below goes further than hashing requires, where unequal keys may
    // collide.
    EXPECT_NE((EdgeId{"a", "b", std::nullopt}), (EdgeId{"a", "b", ""}));
    EXPECT_NE(std::hash<EdgeId>{}(EdgeId{"a", "b", std::nullopt}), std::hash<EdgeId>{}(EdgeId{"a", "b", ""}));
    EXPECT_EQ((EdgeId{"a", "b", "x"}).reversed(), (EdgeId{"b", "a", "x"}));
    EXPECT_EQ(Edge(EdgeId{"a", "b", "x"}).id(), (EdgeId{"a", "b", "x"}));
}

TEST(GraphTest, ErrorDescriptions)
{
    EXPECT_EQ(GraphError::cycleDetected("p", "c").description(), "Setting p as parent of c would create a cycle");
    EXPECT_EQ(GraphError::namedEdgeOnNonMultigraph().description(),
              "Cannot set a named edge when isMultigraph = false");
    EXPECT_EQ(GraphError::parentOnNonCompound().description(), "Cannot set parent in a non-compound graph");
    EXPECT_STREQ(GraphError::intersectionAtRectangleCenter().what(),
                 "Not possible to find intersection inside of the rectangle");
}

TEST(GraphTest, NamedParallelEdgesAreDistinctOnMultigraph)
{
    auto g = directedMulti();
    g.setEdge("a", "b", label(1), "x");
    g.setEdge("a", "b", label(2), "y");
    g.setEdge("a", "b", label(3));
    EXPECT_EQ(g.edgeCount(), 3);
    EXPECT_EQ(g.edge("a", "b", "y")->value, 2);
    EXPECT_EQ(g.edge("a", "b")->value, 3);
    // Three parallel edges lead to b, yet successors names it once.
    EXPECT_EQ(*g.successors("a"), names({"b"}));
    auto out = *g.outEdges("a");
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].name, "x");
    EXPECT_EQ(out[1].name, "y");
}

TEST(GraphTest, NamedEdgeOnSimpleGraph)
{
    TestGraph g(GraphOptions{.directed = true, .multigraph = false, .compound = false});
    try {
        // The throw comes after both ends have been added: the nodes stay behind while the edge
        // count remains 0.
        g.setEdge("a", "b", label(1), "x");
        FAIL() << "expected a throw";
    } catch (const GraphError &error) {
        EXPECT_EQ(error.kind(), GraphError::Kind::namedEdgeOnNonMultigraph);
    }
    EXPECT_EQ(g.nodes(), names({"a", "b"}));
    EXPECT_EQ(g.edgeCount(), 0);

    g.setEdge("a", "b", label(1));
    // The name is refused only when a new edge would be created. On an existing edge of a simple
    // graph it is ignored, so this call just replaces the label, and a look-up under any name
    // finds that edge.
    EXPECT_NO_THROW(g.setEdge("a", "b", label(7), "x"));
    EXPECT_EQ(g.edgeCount(), 1);
    EXPECT_EQ(g.edge("a", "b", "anything")->value, 7);
    EXPECT_FALSE(g.edges()[0].name.has_value());
}

TEST(GraphTest, UndirectedEdgesOrderTheirEndsByBytes)
{
    TestGraph g(GraphOptions{.directed = false, .multigraph = false, .compound = false});
    g.setEdge("b", "a", label(1));
    // The edge was set as b -> a but is stored with the smaller end first. Look-ups and removal
    // reorder their ends the same way, so either direction reaches it.
    EXPECT_EQ(g.edges()[0], Edge("a", "b"));
    EXPECT_TRUE(g.hasEdge("a", "b"));
    EXPECT_TRUE(g.hasEdge("b", "a"));
    EXPECT_EQ(*g.neighbors("b"), names({"a"}));
    g.removeEdge("a", "b");
    EXPECT_EQ(g.edgeCount(), 0);
    // Stored as a -> b, the edge sat in the incoming list of b and the outgoing list of a; removal
    // has to clear both.
    EXPECT_TRUE(g.inEdges("b")->empty());
    EXPECT_TRUE(g.outEdges("a")->empty());

    // Bytes above 0x7F sort after ASCII (code-point order), unlike signed char comparison.
    g.setEdge("\xC3\xA9", "z");
    EXPECT_EQ(g.edges()[0], Edge("z", "\xC3\xA9"));
}

TEST(GraphTest, RelabellingKeepsPlaceAndLabelsAreShared)
{
    auto g = directedMulti();
    g.setEdge("a", "b", label(1));
    g.setEdge("c", "d", label(2));
    // Setting an existing edge without a label keeps the old label; it does not reset it to null.
    g.setEdge("a", "b");
    EXPECT_EQ(g.edge("a", "b")->value, 1);
    auto replacement = label(5);
    g.setEdge("a", "b", replacement);
    EXPECT_EQ(g.edge("a", "b"), replacement);
    // A new label leaves the edge at its old place, ahead of c -> d.
    EXPECT_EQ(g.edges()[0], Edge("a", "b"));

    g.setNode("a", label(3));
    g.setNode("a");
    EXPECT_EQ(g.node("a")->value, 3);
    // The graph hands out the shared label itself, so a change made through the pointer is seen by
    // the next look-up.
    g.node("a")->value = 4;
    EXPECT_EQ(g.node("a")->value, 4);
}

TEST(GraphTest, UnlabelledEdgeExistsWithoutLabel)
{
    auto g = directedMulti();
    g.setEdge("a", "b");
    g.setEdge("a", "b");
    EXPECT_TRUE(g.hasEdge("a", "b"));
    // A null label does not mean a missing edge, so hasEdge is the call that tells the two apart.
    EXPECT_EQ(g.edge("a", "b"), nullptr);
    EXPECT_EQ(g.edgeCount(), 1);
    g.removeEdge(EdgeId{"a", "b", std::nullopt});
    EXPECT_FALSE(g.hasEdge("a", "b"));
}

TEST(GraphTest, RemovedEdgeReturnsAtTheEnd)
{
    auto g = directedMulti();
    g.setEdge("a", "b");
    g.setEdge("a", "c");
    g.setEdge("d", "b");
    g.removeEdge("a", "b");
    g.setEdge("a", "b");
    // Relabelling keeps an edge's place, but removing and adding it again moves it to the end,
    // both in the whole list and in the lists of its two end nodes.
    EXPECT_EQ(g.edges(), (std::vector<Edge>{{"a", "c"}, {"d", "b"}, {"a", "b"}}));
    EXPECT_EQ(*g.outEdges("a"), (std::vector<Edge>{{"a", "c"}, {"a", "b"}}));
    EXPECT_EQ(*g.inEdges("b"), (std::vector<Edge>{{"d", "b"}, {"a", "b"}}));
}

TEST(GraphTest, DefaultLabelsOnlyForNewNodesAndEdges)
{
    auto g = directedMulti();
    int made = 0;
    // The counter makes each call visible: p gets 100 and q gets 101, which also shows that the
    // tail node is created before the head.
    g.setDefaultNodeLabel([&made](const std::string &) { return label(100 + made++); });
    g.setDefaultEdgeLabel([](const std::string &, const std::string &, const std::optional<std::string> &name) {
        return label(name ? 2 : 1);
    });
    g.setEdge("p", "q");
    EXPECT_EQ(g.node("p")->value, 100);
    EXPECT_EQ(g.node("q")->value, 101);
    EXPECT_EQ(g.edge("p", "q")->value, 1);
    // The node exists already, so the default maker must not run; otherwise the label would become
    // 102.
    g.setNode("p");
    EXPECT_EQ(g.node("p")->value, 100);
    // Passing nullptr for a new edge counts as giving no label, so the default applies, and it
    // receives the name: 2 for a named edge, 1 for an unnamed one.
    g.setEdge("p", "q", nullptr, "n");
    EXPECT_EQ(g.edge("p", "q", "n")->value, 2);
    EXPECT_EQ(made, 2);
}

TEST(GraphTest, SetParentRules)
{
    auto g = compound();
    // Setting a parent creates both nodes when needed, the child first. Only y is left at the root
    // afterwards.
    g.setParent("x", "y");
    EXPECT_EQ(g.nodes(), names({"x", "y"}));
    EXPECT_EQ(g.parent("x"), "y");
    EXPECT_EQ(*g.children(), names({"y"}));

    try {
        g.setParent("z", "z");
        FAIL();
    } catch (const GraphError &error) {
        EXPECT_EQ(error, GraphError::cycleDetected("z", "z"));
    }

    // c is the parent of b, b the parent of a: a cannot become c's parent.
    g.setParent("b", "c");
    g.setParent("a", "b");
    try {
        // Walking up from a gives b and then c, so c would become its own ancestor.
        g.setParent("c", "a");
        FAIL();
    } catch (const GraphError &error) {
        EXPECT_EQ(error, GraphError::cycleDetected("a", "c"));
    }
    // The refused call leaves the hierarchy as it was.
    EXPECT_EQ(g.parent("c"), std::nullopt);
    EXPECT_EQ(g.parent("a"), "b");

    // Without a parent argument the node goes back to the root.
    g.setParent("a");
    EXPECT_EQ(g.parent("a"), std::nullopt);

    TestGraph flat(GraphOptions{.directed = true, .multigraph = false, .compound = false});
    EXPECT_THROW(flat.setParent("a", "b"), GraphError);
    // On a graph without hierarchy the check comes first, so neither node is created, unlike the
    // refused named edge, which leaves its ends behind.
    EXPECT_EQ(flat.nodeCount(), 0);
}

TEST(GraphTest, RemoveNodeMovesChildrenToRootAndDropsEdges)
{
    auto g = compound();
    g.setParent("c", "p");
    g.setParent("k1", "c");
    g.setParent("k2", "c");
    g.setParent("g", "k1");
    g.setEdge("c", "c");
    g.setEdge("c", "k1");
    g.setEdge("k2", "c");
    g.setEdge("k1", "k2");
    // Of the four edges, three touch c (the self loop, c -> k1 and k2 -> c) and go with it; only
    // k1 -> k2 survives.
    g.removeNode("c");
    EXPECT_EQ(g.edgeCount(), 1);
    // The children of a removed node go to the root, not up to its parent p. Deeper links hold: g
    // stays under k1.
    EXPECT_EQ(g.parent("k1"), std::nullopt);
    EXPECT_EQ(g.parent("g"), "k1");
    EXPECT_EQ(*g.children("p"), std::vector<std::string>{});
    EXPECT_EQ(*g.children(), names({"p", "k1", "k2"}));
    EXPECT_TRUE(g.outEdges("k2")->empty());
    EXPECT_EQ(*g.outEdges("k1"), (std::vector<Edge>{{"k1", "k2"}}));
    // Removing an unknown node does nothing.
    g.removeNode("missing");

    // A node added again under an old name starts fresh: it is last in order and has none of the
    // edges it had before.
    g.setNode("c");
    EXPECT_EQ(g.nodes().back(), "c");
    EXPECT_TRUE(g.inEdges("c")->empty());
}

TEST(GraphTest, NodeOrderAfterRemoval)
{
    auto g = directedMulti();
    g.setNodes(names({"c", "a", "b"}));
    EXPECT_EQ(g.nodes(), names({"c", "a", "b"}));
    g.removeNode("a");
    g.setNode("a");
    EXPECT_EQ(g.nodes(), names({"c", "b", "a"}));
}

TEST(GraphTest, EdgeQueries)
{
    auto g = directedMulti();
    g.setEdge("a", "b");
    g.setEdge("a", "c");
    g.setEdge("d", "b");
    EXPECT_EQ(*g.outEdges("a"), (std::vector<Edge>{{"a", "b"}, {"a", "c"}}));
    EXPECT_EQ(*g.inEdges("b"), (std::vector<Edge>{{"a", "b"}, {"d", "b"}}));
    // The second argument narrows the list to one other end: the tail for inEdges, the head for
    // outEdges, either for nodeEdges.
    EXPECT_EQ(*g.inEdges("b", "d"), (std::vector<Edge>{{"d", "b"}}));
    EXPECT_EQ(*g.outEdges("a", "c"), (std::vector<Edge>{{"a", "c"}}));
    EXPECT_EQ(*g.predecessors("b"), names({"a", "d"}));
    // Sources are nodes without incoming edges and sinks are nodes without outgoing ones, both
    // listed in node order.
    EXPECT_EQ(g.sources(), names({"a", "d"}));
    EXPECT_EQ(g.sinks(), names({"b", "c"}));
    EXPECT_EQ(g.filterEdges([](const Edge &e) { return e.v == "a"; }).size(), 2u);
    EXPECT_EQ(*g.nodeEdges("b", "a"), (std::vector<Edge>{{"a", "b"}}));
}

TEST(GraphTest, SelfLoopIsListedOnce)
{
    auto g = directedMulti();
    g.setEdge("a", "a");
    g.setEdge("a", "b");
    // A self loop is both an incoming and an outgoing edge of a, so joining the two lists naively
    // would show it twice.
    EXPECT_EQ(*g.nodeEdges("a"), (std::vector<Edge>{{"a", "a"}, {"a", "b"}}));
    EXPECT_EQ(*g.predecessors("a"), names({"a"}));
    EXPECT_EQ(*g.successors("a"), names({"a", "b"}));
    EXPECT_EQ(*g.neighbors("a"), names({"a", "b"}));
    // The loop gives a an incoming edge, so a is no source although no other node leads to it.
    EXPECT_EQ(g.sources(), std::vector<std::string>{});
    EXPECT_EQ(g.sinks(), names({"b"}));
    g.removeNode("a");
    EXPECT_EQ(g.edgeCount(), 0);
}

TEST(GraphTest, MissingNodeIsAbsentIsolatedNodeIsEmpty)
{
    auto g = directedMulti();
    g.setNode("lonely");
    // Callers must be able to tell an unknown node, which yields no value, from a known node
    // without edges, which yields an empty list. Dereferencing the result is therefore valid only
    // for nodes known to exist.
    EXPECT_FALSE(g.inEdges("missing").has_value());
    EXPECT_FALSE(g.outEdges("missing").has_value());
    EXPECT_FALSE(g.nodeEdges("missing").has_value());
    EXPECT_FALSE(g.predecessors("missing").has_value());
    EXPECT_FALSE(g.successors("missing").has_value());
    EXPECT_FALSE(g.neighbors("missing").has_value());
    EXPECT_FALSE(g.children("missing").has_value());
    EXPECT_EQ(g.inEdges("lonely"), std::vector<Edge>{});
    EXPECT_EQ(g.outEdges("lonely"), std::vector<Edge>{});
    EXPECT_EQ(g.nodeEdges("lonely"), std::vector<Edge>{});
    EXPECT_EQ(g.predecessors("lonely"), std::vector<std::string>{});
    EXPECT_EQ(g.successors("lonely"), std::vector<std::string>{});
    EXPECT_EQ(g.neighbors("lonely"), std::vector<std::string>{});
    EXPECT_EQ(g.children("lonely"), std::vector<std::string>{});
}

TEST(GraphTest, ChildrenFollowNodeOrderNotParentingOrder)
{
    auto g = compound();
    g.setNodes(names({"p", "x", "y", "q"}));
    g.setParent("y", "p");
    g.setParent("x", "p");
    // y was given its parent first, but x comes earlier in the node list and so is listed first.
    EXPECT_EQ(*g.children("p"), names({"x", "y"}));
    EXPECT_EQ(*g.children(), names({"p", "q"}));
    EXPECT_FALSE(g.isLeaf("p"));
    EXPECT_TRUE(g.isLeaf("x"));
    // A name the graph does not know counts as a leaf, so isLeaf cannot be used to test for
    // existence.
    EXPECT_TRUE(g.isLeaf("missing"));
}

TEST(GraphTest, FlatGraphHierarchy)
{
    auto g = directedMulti();
    g.setNodes(names({"a", "b"}));
    // Without hierarchy all nodes lie at the root, and questions about parents get empty answers
    // instead of errors.
    EXPECT_EQ(*g.children(), names({"a", "b"}));
    EXPECT_EQ(*g.children("a"), std::vector<std::string>{});
    EXPECT_EQ(g.parent("a"), std::nullopt);
    EXPECT_TRUE(g.isLeaf("a"));
    EXPECT_TRUE(g.ancestors("a").empty());
    EXPECT_TRUE(g.descendants("a").empty());
    // Even a node compared with itself has no common ancestor here, whereas a compound graph
    // answers with the node itself.
    EXPECT_EQ(g.lowestCommonAncestor("a", "a"), std::nullopt);
}

TEST(GraphTest, AncestorsDescendantsAndCommonAncestor)
{
    auto g = compound();
    g.setParent("b", "a");
    g.setParent("c", "b");
    g.setNode("top");
    // Ancestors run from the nearest outwards; descendants come as a set, without regard to node
    // order.
    EXPECT_EQ(g.ancestors("c"), names({"b", "a"}));
    EXPECT_EQ(g.descendants("a"), (std::set<std::string>{"b", "c"}));
    // A node counts as its own ancestor here, so for c and a, which lies above it, the answer is a
    // itself, in either argument order. Nodes in separate trees have none.
    EXPECT_EQ(g.lowestCommonAncestor("c", "a"), "a");
    EXPECT_EQ(g.lowestCommonAncestor("a", "c"), "a");
    EXPECT_EQ(g.lowestCommonAncestor("a", "top"), std::nullopt);
    EXPECT_EQ(g.lowestCommonAncestor("c", "c"), "c");
}

TEST(GraphTest, FilterNodesSharesLabelsAndDropsParentlessLinks)
{
    auto g = compound();
    g.setGraph(std::string("label"));
    g.setNode("a", label(1));
    g.setNode("b", label(2));
    g.setNode("c", label(3));
    g.setParent("b", "a");
    g.setParent("c", "b");
    g.setEdge("a", "b", label(10));
    g.setEdge("a", "c", label(11));
    auto f = g.filterNodes([](const std::string &v) { return v != "b"; });
    EXPECT_EQ(f.nodes(), names({"a", "c"}));
    // The parent b was filtered out and c is not handed on to its grandparent a, even though a was
    // kept.
    EXPECT_EQ(f.parent("c"), std::nullopt);
    EXPECT_EQ(f.edges(), (std::vector<Edge>{{"a", "c"}}));
    // These compare pointers: the filtered graph shares its labels with the source, so changing
    // one through either graph shows in both.
    EXPECT_EQ(f.node("a"), g.node("a"));
    EXPECT_EQ(f.edge("a", "c"), g.edge("a", "c"));
    EXPECT_EQ(std::any_cast<std::string>(f.graph()), "label");
}

TEST(GraphTest, CopyKeepsOrdersParentsAndSharedLabels)
{
    auto g = compound();
    g.setNode("z", label(1));
    g.setParent("k", "z");
    g.setEdge("k", "m", label(2), "e1");
    g.setEdge("z", "k", label(3));
    auto c = g.copy();
    EXPECT_EQ(c.nodes(), g.nodes());
    EXPECT_EQ(c.edges(), g.edges());
    EXPECT_EQ(c.parent("k"), "z");
    EXPECT_EQ(c.node("z"), g.node("z"));
    EXPECT_EQ(c.edge("k", "m", "e1"), g.edge("k", "m", "e1"));
    // Structure is not shared, only labels are: removing k from the copy leaves the original
    // whole. Both edges touch k, which is why none remain after the move below.
    c.removeNode("k");
    EXPECT_TRUE(g.hasNode("k"));

    TestGraph moved = std::move(c);
    EXPECT_EQ(moved.nodes(), names({"z", "m"}));
    EXPECT_EQ(moved.edgeCount(), 0);
}

TEST(GraphTest, GraphLabelTypedAccess)
{
    auto g = directedMulti();
    // Null is returned both when no graph label was set and when the stored value has another
    // type, as with the 42 below.
    EXPECT_EQ(g.graphLabelAs<Label>(), nullptr);
    auto value = label(9);
    g.setGraph(value);
    EXPECT_EQ(g.graphLabelAs<Label>(), value);
    g.setGraph(42);
    EXPECT_EQ(g.graphLabelAs<Label>(), nullptr);
}

TEST(GraphTest, NestedTracksParentsAndVisitorsFollowListings)
{
    TestGraph g = compound();
    g.setNode("a", label(1));
    g.setEdge("b", "c", label(2), "x");
    g.setEdge("a", "c", label(3));
    g.setEdge("b", "c", label(4), "y");
    EXPECT_FALSE(g.isNested());
    g.setParent("c", "p");
    EXPECT_TRUE(g.isNested());
    // Removing the only parent puts c back at the root, so the graph stops being nested without
    // any setParent call.
    g.removeNode("p");
    EXPECT_FALSE(g.isNested());
    EXPECT_FALSE(directedMulti().isNested());

    // Removing and re-adding an edge puts it at the end, so the visitors are tested on a graph
    // where index order and listing order could drift apart if gaps were handled wrongly.
    g.removeEdge("a", "c");
    g.setEdge("a", "c", label(5));
    std::vector<std::string> visitedNodes;
    g.forEachNodeAt([&](int v) {
        visitedNodes.push_back(g.nameAt(v));
        EXPECT_EQ(g.labelAt(v), g.node(g.nameAt(v)));
        EXPECT_EQ(g.indexOf(g.nameAt(v)), v);
    });
    EXPECT_EQ(visitedNodes, g.nodes());
    std::vector<Edge> visitedEdges;
    g.forEachEdgeAt([&](int e) {
        visitedEdges.push_back(g.edgeAt(e));
        EXPECT_EQ(g.edgeLabelAt(e), g.edge(g.edgeAt(e)));
        // Ends and name taken from an index must lead back to that same index.
        EXPECT_EQ(g.findEdgeAt(g.tailAt(e), g.headAt(e), g.edgeNameAt(e)), e);
    });
    EXPECT_EQ(visitedEdges, g.edges());
    std::vector<Edge> in;
    g.forEachInEdgeAt(g.indexOf("c"), [&](int e) { in.push_back(g.edgeAt(e)); });
    EXPECT_EQ(in, *g.inEdges("c"));
    std::vector<Edge> out;
    g.forEachOutEdgeAt(g.indexOf("b"), [&](int e) { out.push_back(g.edgeAt(e)); });
    EXPECT_EQ(out, *g.outEdges("b"));
    EXPECT_EQ(g.indexOf("missing"), TestGraph::none);
}

TEST(GraphTest, IndicesFollowInsertionOrderAndAreNeverReused)
{
    TestGraph g = compound();
    g.setNode("a");
    g.setNode("b");
    // Kept to show that this index stays dead after the removal, even when a node of the same name
    // returns under a higher one.
    const int a = g.indexOf("a");
    EXPECT_LT(a, g.indexOf("b"));
    g.removeNode("a");
    EXPECT_FALSE(g.hasNodeAt(a));
    g.setNode("a");
    EXPECT_GT(g.indexOf("a"), g.indexOf("b"));
    EXPECT_EQ(g.nodes(), names({"b", "a"}));

    // Parallel edges, and the distinct ends they lead to, in edge order.
    for (const char *name : {"x", "y", "z"})
        g.setEdge("b", name[0] == 'y' ? "c" : "a", label(1), std::string(name));
    std::vector<std::string> successors;
    g.forEachSuccessorAt(g.indexOf("b"), [&](int w) { successors.push_back(g.nameAt(w)); });
    // Edges x and z both lead to a, y leads to c; each end is visited once, at the place of its
    // first edge.
    EXPECT_EQ(successors, names({"a", "c"}));
    const int removed = g.findEdgeAt(g.indexOf("b"), g.indexOf("a"), std::string("x"));
    g.removeEdgeAt(removed);
    EXPECT_FALSE(g.hasEdgeAt(removed));
    // Removing x by index must not disturb z, the parallel edge with the same ends.
    EXPECT_EQ(g.edgeLabelAt(g.findEdgeAt(g.indexOf("b"), g.indexOf("a"), std::string("z")))->value, 1);
    EXPECT_EQ(g.edges(), (std::vector<Edge>{{"b", "c", "y"}, {"b", "a", "z"}}));

    // Children by index walk the hierarchy in node order.
    g.setParent("c", std::string("b"));
    g.setParent("a", std::string("b"));
    std::vector<std::string> children;
    for (int c = g.firstChildAt(g.indexOf("b")); c != TestGraph::none; c = g.nextSiblingAt(c))
        children.push_back(g.nameAt(c));
    EXPECT_EQ(children, *g.children("b"));
    // c was attached first, but a precedes it in node order, so the sibling walk starts with a.
    EXPECT_EQ(children, names({"a", "c"}));
}

TEST(GraphTest, RandomAddsAndRemovalsMatchAPlainModel)
{
    // Nodes and edges come and go at random over few names, so that look-ups meet removed and
    // re-added keys and the tables grow; after each step every listing and look-up must agree with
    // plain lists kept in insertion order.
    struct ModelEdge {
        std::string v;
        std::string w;
        std::optional<std::string> name;
        int value;
    };
    // The fixed seed repeats the same number sequence, so a failing step number can be reached
    // again.
    uint32_t seed = 7;
    const auto next = [&seed](uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    for (const bool directed : {true, false}) {
        TestGraph g(GraphOptions{.directed = directed, .multigraph = true, .compound = false});
        std::vector<std::string> nodes;
        std::vector<ModelEdge> edges;
        // Brings undirected ends into the stored order, smaller first: (n7, n3) becomes (n3, n7).
        // Directed ends stay as given, so there the two directions are different edges.
        const auto key = [directed](std::string v, std::string w) {
            if (!directed && w < v)
                std::swap(v, w);
            return std::pair(v, w);
        };
        const auto findEdge = [&](const std::string &v, const std::string &w, const std::optional<std::string> &name) {
            return std::find_if(edges.begin(), edges.end(), [&](const ModelEdge &e) {
                return key(e.v, e.w) == key(v, w) && e.name == name;
            });
        };
        const auto addNode = [&](const std::string &v) {
            if (std::find(nodes.begin(), nodes.end(), v) == nodes.end())
                nodes.push_back(v);
        };
        // Records the largest edge count reached, so that the check at the end can prove the run
        // was not spent on a nearly empty graph.
        std::size_t mostEdges = 0;
        for (int step = 0; step < 2000; ++step) {
            const std::string v = "n" + std::to_string(next(40));
            const std::string w = "n" + std::to_string(next(40));
            // One value in three means no name; otherwise it is e0 or e1. So few names over 40
            // nodes make repeated keys and parallel edges likely.
            const std::optional<std::string> name =
                next(3) == 0 ? std::nullopt : std::optional<std::string>("e" + std::to_string(next(2)));
            const int value = step;
            // Of the eight values, one adds a node, one removes a node, four set an edge and the
            // remaining two remove an edge, so edges are set more often than they are removed.
            switch (next(8)) {
            case 0:
                g.setNode(v);
                addNode(v);
                break;
            case 1:
                g.removeNode(v);
                std::erase(nodes, v);
                // A removed node takes its edges with it in both directions.
                std::erase_if(edges, [&](const ModelEdge &e) { return e.v == v || e.w == v; });
                break;
            case 2:
            case 3:
            case 4:
            case 5: {
                g.setEdge(v, w, label(value), name);
                addNode(v);
                addNode(w);
                // Setting an edge that exists changes its value only; its place in the model must
                // not move.
                if (const auto found = findEdge(v, w, name); found != edges.end())
                    found->value = value;
                else {
                    const auto [a, b] = key(v, w);
                    edges.push_back({a, b, name, value});
                }
                break;
            }
            default:
                // Only the edge goes; its end nodes stay in the model even when nothing else
                // touches them.
                g.removeEdge(v, w, name);
                if (const auto found = findEdge(v, w, name); found != edges.end())
                    edges.erase(found);
                break;
            }

            ASSERT_EQ(g.hasEdge(v, w, name), findEdge(v, w, name) != edges.end()) << "step " << step;
            ASSERT_EQ(g.hasNode(v), std::find(nodes.begin(), nodes.end(), v) != nodes.end());
            mostEdges = std::max(mostEdges, edges.size());
            // Comparing whole listings is costly, so it happens on steps 3, 7, 11 and so on, while
            // the two look-ups above are checked on every step.
            if (step % 4 != 3)
                continue;
            ASSERT_EQ(g.nodes(), nodes) << "step " << step;
            ASSERT_EQ(g.nodeCount(), static_cast<int64_t>(nodes.size()));
            std::vector<Edge> listed;
            for (const ModelEdge &e : edges)
                listed.emplace_back(e.v, e.w, e.name);
            ASSERT_EQ(g.edges(), listed) << "step " << step;
            ASSERT_EQ(g.edgeCount(), static_cast<int64_t>(edges.size()));
            // Every edge by its ends and name; the reversed ends find it only when undirected.
            std::set<std::tuple<std::string, std::string, std::optional<std::string>>> present;
            for (const ModelEdge &e : edges)
                present.emplace(e.v, e.w, e.name);
            for (const ModelEdge &e : edges) {
                const auto found = g.edge(e.v, e.w, e.name);
                ASSERT_TRUE(found) << "step " << step;
                ASSERT_EQ(found->value, e.value) << "step " << step;
                // In a directed graph the swapped ends may still be found, but only if an edge the
                // other way with the same name was added separately; for a self loop the swap
                // changes nothing.
                ASSERT_EQ(g.hasEdge(e.w, e.v, e.name), !directed || present.count({e.w, e.v, e.name}) != 0)
                    << "step " << step;
            }
            if (g.hasNode(v)) {
                std::vector<Edge> out;
                for (const ModelEdge &e : edges) {
                    if (e.v == v)
                        out.emplace_back(e.v, e.w, e.name);
                }
                // For undirected graphs too, an edge is listed as outgoing only at its stored
                // tail, the smaller end.
                ASSERT_EQ(*g.outEdges(v), out) << "step " << step;
            }
        }
        EXPECT_GT(mostEdges, 50u);
    }
}
