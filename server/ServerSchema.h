#pragma once

class ServerDatabase;

// The schema version this server writes.
inline constexpr int kServerSchemaVersion = 1;

// Brings the database to kServerSchemaVersion, every missing step in one transaction; throws
// ServerError for a database newer than this server.
void migrateServerSchema(ServerDatabase& db);
// The version stored in the database; 0 when it has none yet.
int storedServerSchemaVersion(ServerDatabase& db);
