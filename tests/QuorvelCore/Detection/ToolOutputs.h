#pragma once

// Files as real tools wrote them, kept so that the detection cases run where the tools are
// not installed. Made with:
//   npm init -y && npm pkg set productName="Web Console" version=2.4.1   (npm 11.19.1)
//   npm init -y && npm pkg set 'scripts.dev=vite --port 5173' 'scripts.build=vite build'
//       'scripts.predev=node check.js' 'scripts.deploy=./deploy.sh --prod'
//       packageManager=pnpm@9.1.0              (one command line; npm 11.19.1)
//   cargo new --vcs none engine                                        (cargo 1.95.0)
//   python3 plistlib.dumps({"CFBundleName": "Tom & Jerry", "CFBundleShortVersionString": "1.5"})

namespace quorvel::test::tooloutput {

inline constexpr char npmPackageJson[] = R"json({
  "name": "web",
  "version": "2.4.1",
  "description": "",
  "main": "index.js",
  "scripts": {
    "test": "echo \"Error: no test specified\" && exit 1"
  },
  "keywords": [],
  "author": "",
  "license": "ISC",
  "type": "commonjs",
  "productName": "Web Console"
}
)json";

inline constexpr char npmScriptsPackageJson[] = R"json({
  "name": "npmcap",
  "version": "1.0.0",
  "description": "",
  "main": "index.js",
  "scripts": {
    "test": "echo \"Error: no test specified\" && exit 1",
    "dev": "vite --port 5173",
    "build": "vite build",
    "predev": "node check.js",
    "deploy": "./deploy.sh --prod"
  },
  "keywords": [],
  "author": "",
  "license": "ISC",
  "type": "commonjs",
  "packageManager": "pnpm@9.1.0"
}
)json";

inline constexpr char cargoToml[] = R"toml([package]
name = "engine"
version = "0.1.0"
edition = "2024"

[dependencies]
)toml";

inline constexpr char plistlibInfoPlist[] = R"plist(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleName</key>
	<string>Tom &amp; Jerry</string>
	<key>CFBundleShortVersionString</key>
	<string>1.5</string>
</dict>
</plist>
)plist";

} // namespace quorvel::test::tooloutput
