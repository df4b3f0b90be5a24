#pragma once

#include <QList>
#include <QString>

namespace korvath::tools {

// One place where the endpoints' rule is broken.
struct EndpointFault
{
    QString file; // as the caller names it
    int line = 0;
    QString what;

    QString describe() const;
};

struct SourceText
{
    QString file;
    QString text;
};

// The endpoints' rule over the sources of app/ (each named relative to the source root):
// - every "Area/Action" of the API (optionally followed by "/segment"s, a segment "{name}" a
//   slot) is written in an endpoints header (a file named <…>_endpoints.h) and there only once;
//   anywhere else it is named through its endpoint;
// - no action of a described area is built in pieces: neither a literal that starts with
//   such an area and its slash ("Post/" + x, "Post/%1"), nor adjacent literals that make one
//   (u"Post/" u"GetPostList"), nor literals joined by "+" or an append that split an area's
//   name before its slash (u"Po"_s + u"st/"), nor a literal that is exactly an area's name in
//   any case where a slash joins it into a path: a slash in its statement ('/', "%1/%2"; a
//   slash spaced out on both sides is prose), or, for a literal a variable is set to or
//   appended with, a slash in a later statement of its block that names the variable; a
//   literal compared (== or !=) joins nothing, so keys and labels named like an area stay
//   free, as do texts that name no described area ("HTTP/1.1");
// - a described area's action is one in any case ("post/getPostList");
// - the API's prefix ("/api/…") is written in `prefixHome` alone, and there once.
// Literals are judged as the compiler reads them (escapes decoded: "Post\x2FGetPostList" is an
// action); comments and the names of included files are not code: an example there is free.
// Faults come file by file, in the order given, each file's by line.
QList<EndpointFault> endpointFaults(const QList<SourceText> &sources, const QString &prefixHome);

// The same over the .h and .cpp files under <root>/app, named relative to the root, in path
// order; a file that cannot be read is a fault (line 0).
QList<EndpointFault> checkEndpoints(const QString &root, const QString &prefixHome);

} // namespace korvath::tools
