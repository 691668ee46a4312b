# Test sources compiled on their own instead of in a unity batch: each defines a file-local
# helper whose name another test source of its module defines too. Rename the helper
# instead of adding a source here where the name says little. A source that includes X11's
# headers stands here too: their macros (None, KeyPress, …) break the Qt headers after them.
set(QUORVEL_TEST_OWN_UNITS
    Mermaid/Flowchart/FlowchartLayoutLayeredTest.cpp
    Mermaid/Flowchart/FlowchartLayoutTest.cpp
    Mermaid/Flowchart/FlowchartParserTest.cpp
    Mermaid/State/StateParserTest.cpp
    MermaidLayered/Layout/CoordinatePassesTest.cpp
    MermaidLayered/Layout/LabelPassesTest.cpp
    MermaidLayered/Layout/LayeredLayoutTest.cpp
    MermaidLayered/Nesting/NestingGraphTest.cpp
    MermaidLayered/Order/OrderTest.cpp
    MermaidLayered/Position/PositionTest.cpp
    MermaidLayered/Util/GraphUtilTest.cpp
    Quorvel/Shell/TrayDesktop.cpp
    Quorvel/Terminal/TerminalSessionsTest.cpp
    Quorvel/Workspace/PlainTextTest.cpp
    QuorvelCore/Advice/SmartScheduleTest.cpp
    QuorvelCore/Agents/ClaudeConversationTest.cpp
    QuorvelCore/Agents/ClaudeSessionListTest.cpp
    QuorvelCore/Agents/ClaudeTrashTest.cpp
    QuorvelCore/Agents/CodexRolloutFilesTest.cpp
    QuorvelCore/Agents/CodexRolloutRecordsTest.cpp
    QuorvelCore/Analysis/RunCommandsTest.cpp
    QuorvelCore/Files/TrashTest.cpp
    QuorvelCore/Git/GitInspectorHistoryTest.cpp
    QuorvelCore/Git/GitInspectorTest.cpp
    QuorvelCore/GitHub/GitHubActivityFetchTest.cpp
    QuorvelCore/GitHub/GitHubAuthTest.cpp
    QuorvelCore/Library/ProjectLibraryTest.cpp
    QuorvelCore/Process/SystemProcessRunnerTest.cpp
    QuorvelCore/Terminal/TerminalPasteTest.cpp
    QuorvelCore/Terminal/TerminalTabsTest.cpp
    QuorvelCore/Watch/FolderWatcherTest.cpp
    QuorvelShared/Analysis/WeekRecapTest.cpp
    QuorvelShared/ProjectFile/QuorvelFileTasksTest.cpp
    QuorvelShared/Projects/RunCommandTest.cpp
    QuorvelShared/Sync/AgentRecordsTest.cpp
)
