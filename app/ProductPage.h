// The product's web page, opened from the welcome screen.
// Threads: any but the render thread (it waits up to 2 s for the browser).
#pragma once

#include <string>

// The address opened (a setting).
extern std::string g_product_page_url;

// Opens the page in the desktop's browser; on success the program ends
// through its normal shutdown (a quit request with code 0).
bool OpenProductPage();
