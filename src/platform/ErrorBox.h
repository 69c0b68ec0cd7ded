#pragma once
// The run-time's error box: the failure that ends a start-up, named by its class.
#include <exception>
#include <string>

namespace fab {

// The text of the box: the exception class and its message.
std::string ErrorBoxText(const std::string& className, const std::string& message);
// The readable class name of an exception.
std::string ExceptionClassName(const std::exception& error);

// Writes the text to standard error and, unless WYV_NO_ERROR_DIALOG=1 or no display is
// open, shows it in a modal message dialog until the user closes it.
void ShowErrorBox(const std::string& className, const std::string& message);
void ShowErrorBox(const std::exception& error);

}
