#include "gamedata/gameconnection.h"

#include "db/mysqlclient.h"
#include "settings/settings.h"

void connectToGameDatabase(TmySQLClient& connection, const TSettings& settings)
{
    connection.Hostname = settings.hostname;
    connection.Username = settings.admin;
    connection.Password = settings.pass;
    connection.Database = settings.dbname;
    connection.DLLPath = QString();
    connection.Connect();
}

bool reachesGameDatabase(const TmySQLClient& connection, const TSettings& settings)
{
    return settings.hostname == connection.Hostname && settings.admin == connection.Username &&
           settings.pass == connection.Password && settings.dbname == connection.Database;
}
