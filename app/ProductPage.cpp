/*
 * Opens the configured address; if that works and GLGetEnv returns an environment, asks the
 * program to quit.
 */
#include "app/ProductPage.h"

#include "framework/gl/GLEnv.h"
#include "platform/OpenUrl.h"
#include "platform/QuitRequest.h"

std::string g_product_page_url = "https://uvo.example.org/";

bool OpenProductPage() {
  if (!PlatformOpenUrl(g_product_page_url)) return false;
  if (GLGetEnv()) PlatformRequestQuit(0);
  return true;
}
