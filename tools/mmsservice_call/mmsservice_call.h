#pragma once

// mmsservice-call [--endpoint URL] [--timeout MS] OPERATION [--NAME VALUE]...
//
// Calls one operation of the provider's MMSService and prints the result's fields one per line
// as "name: value" (array items numbered, a null string as "(null)"). NAME is a parameter or
// record field of the operation spelled as the contract spells it; an omitted string is sent as
// null, an empty VALUE as an empty string, an omitted number as 0; a base64Binary field takes
// "@FILE" for a file's bytes (other text is sent as its UTF-8 bytes); smStyle takes a member
// name (JPEG, ARM...) or its number. For SendMix, each repetition of a content field
// (strContent, iFrame, smStyle) starts the next content item.
//
// Without --endpoint the installation's WebService/URL is used, as the suite does. --timeout
// sets the limit of connecting, sending and each wait for data (10000 ms by default).
//
// Exit status: 0 on success, 1 when the call failed (its error number and name are printed, and
// the fault's parts for a SOAP fault), 2 for a usage error.

#include <iosfwd>
#include <string>
#include <vector>

namespace zelvora::tools {

// The whole program, with its arguments (argv without the program name).
int RunMmsServiceCall(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace zelvora::tools
