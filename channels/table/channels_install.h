// Points the services the channel layer gives the layers below at it.
#pragma once

void channels_install();
