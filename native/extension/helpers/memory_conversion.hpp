// Memory results as plain Python values.
#pragma once

#include "bindings/ref.hpp"
#include "memory/engine/models/index_summary.hpp"
#include "memory/engine/models/memory_archive_result.hpp"
#include "memory/engine/models/memory_diagnostic.hpp"
#include "memory/engine/models/memory_graph_result.hpp"
#include "memory/engine/models/memory_overview.hpp"
#include "memory/engine/models/memory_query_result.hpp"
#include "memory/engine/models/memory_schema.hpp"
#include "memory/engine/models/memory_summary.hpp"
#include "memory/engine/models/sync_summary.hpp"

namespace vorlen::native::extension {

// (schema_version, parser_contract_version, ((name, kind, description), ...)).
bindings::Ref memory_schema_object(const memory::engine::MemorySchema& schema);

// (name, kind, description, ((column, type, nullable, description), ...)).
bindings::Ref memory_relation_schema_object(const memory::engine::MemorySchemaRelation& relation);

// The nine counts handed to Python: documents, sections, list_items, links,
// tags, skill_files and the three diagnostic counts.
bindings::Ref index_summary_object(const memory::engine::IndexSummary& summary);

// (identity, artifact_kind, archive_state, repository_relative_path, basename,
// slug, title or None, depth, is_root).
bindings::Ref memory_graph_node_object(const memory::engine::MemoryGraphNode& node);

// (document_identity, ordinal, relationship, target, resolution_status,
// resolved_document_identity or None, closes_cycle).
bindings::Ref memory_graph_edge_object(const memory::engine::MemoryGraphEdge& edge);

// (match_mode, roots, nodes, edges, nodes_truncated, edges_truncated); roots,
// nodes and edges are converted before the match mode.
bindings::Ref memory_graph_result_object(const memory::engine::MemoryGraphResult& result);

// (((source, destination), ...), sync 10-tuple or None); the moves are converted first.
bindings::Ref memory_archive_result_object(const memory::engine::MemoryArchiveResult& result);

// The nine counts of a summary, in field order.
bindings::Ref memory_summary_object(const memory::engine::MemorySummary& summary);

// The twelve counts of an overview, in field order.
bindings::Ref memory_overview_object(const memory::engine::MemoryOverview& overview);

// (code, path, line or None, column or None, message, remediation).
bindings::Ref memory_diagnostic_object(const memory::engine::MemoryDiagnostic& diagnostic);

// (diagnostics, nine counts or None); the diagnostics are converted first.
bindings::Ref memory_check_result_object(const memory::engine::MemoryCheckResult& result);

// (added, changed, moved, removed, unchanged, rebuilt, sources_changed,
// documents, sections, links).
bindings::Ref sync_summary_object(const memory::engine::SyncSummary& summary);

// One cell: None, a bool, an int made by calling `int_callable` with the
// digits, a float, a str, a list, or a dict (a blob's {"$type", "hex"}).
bindings::Ref query_value_object(const memory::engine::MemoryQueryValue& value, PyObject* int_callable);

// (columns, column_types, rows, truncated), tuples throughout; builtins.int is
// looked up once per result, also when no cell is an integer.
bindings::Ref memory_query_result_object(const memory::engine::MemoryQueryResult& result);

}  // namespace vorlen::native::extension
