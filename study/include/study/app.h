// lido-study's command line, callable in process: the exit status, with the report on `err`.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace lido::study {

// Exit status: 0 done, 1 an error in the data or the study file, 2 the model failed, 64 a wrong
// command line.
int runApp(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace lido::study
